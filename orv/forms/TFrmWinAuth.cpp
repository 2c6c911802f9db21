#include "forms/TFrmWinAuth.h"

#include "common/LCLanguage.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmWinAuth::TFrmWinAuth(QWidget* parent, LCLanguage* language)
    : QDialog(parent),
      languageForm_(this, kWindowKey, language ? language : LCLanguage::instance())
{
    setObjectName("FrmWinAuth");
    setWindowTitle("Default Windows authorizarion");
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    auto* lblUser = new QLabel("User:", this);
    lblUser->setObjectName("lblUser");
    QFont bold = lblUser->font();
    bold.setBold(true);
    lblUser->setFont(bold);
    edtUser = new QLineEdit(this);
    edtUser->setObjectName("edtUser");
    auto* lblPasswd = new QLabel("Password:", this);
    lblPasswd->setObjectName("lblPasswd");
    edtPasswd = new QLineEdit(this);
    edtPasswd->setObjectName("edtPasswd");
    edtPasswd->setEchoMode(QLineEdit::Password);
    chbReset = new QCheckBox("Reset for all device monitors", this);
    chbReset->setObjectName("chbReset");
    layout->addWidget(lblUser);
    layout->addWidget(edtUser);
    layout->addWidget(lblPasswd);
    layout->addWidget(edtPasswd);
    layout->addWidget(chbReset);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton("OK", this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setAutoDefault(false);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    connect(edtUser, &QLineEdit::textChanged, this, &TFrmWinAuth::refreshBtnOKState);
    connect(edtPasswd, &QLineEdit::textChanged, this, &TFrmWinAuth::refreshBtnOKState);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmWinAuth::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    chbReset->setChecked(false);
    edtUser->setFocus();
    refreshBtnOKState();
}

void TFrmWinAuth::refreshBtnOKState()
{
    btnOK->setEnabled(!(edtUser->text().isEmpty() && !edtPasswd->text().isEmpty()));
}
