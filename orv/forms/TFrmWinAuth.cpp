/*
 * Builds the credentials dialog as one column: the user edit, the masked password edit, the reset
 * box, then the shared OK and Cancel row. Each edit's change re-evaluates OK, and each showing
 * clears the reset box and focuses the user field. OK accepts only once the password passes
 * isStorablePassword.
 */
#include "forms/TFrmWinAuth.h"
#include "forms/WholeTextBox.h"

#include "common/Cryptography.h"
#include "common/LCLanguage.h"
#include "forms/DialogParts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

TFrmWinAuth::TFrmWinAuth(QWidget* parent, LCLanguage* language)
    : QDialog(parent),
      languageForm_(this, kWindowKey, language ? language : LCLanguage::instance())
{
    setObjectName("FrmWinAuth");
    setWindowTitle("Default credentials of the device");
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    edtUser = new QLineEdit(this);
    edtUser->setObjectName("edtUser");
    edtPasswd = new QLineEdit(this);
    edtPasswd->setObjectName("edtPasswd");
    edtPasswd->setEchoMode(QLineEdit::Password);
    chbReset = new QCheckBox("Reset for all device monitors", this);
    chbReset->setObjectName("chbReset");
    layout->addWidget(fieldCaption(this, "lblUser", "User:", edtUser, true));
    layout->addWidget(edtUser);
    layout->addWidget(fieldCaption(this, "lblPasswd", "Password:", edtPasswd));
    layout->addWidget(edtPasswd);
    layout->addWidget(chbReset);

    DialogButtons buttons(this, false);
    btnOK = buttons.ok;
    btnCancel = buttons.cancel;
    layout->addLayout(buttons.row);

    // The device's help tells what the credentials serve.
    addHelpKey(this, language, "tree", "credentials");
    connect(edtUser, &QLineEdit::textChanged, this, &TFrmWinAuth::refreshBtnOKState);
    connect(edtPasswd, &QLineEdit::textChanged, this, &TFrmWinAuth::refreshBtnOKState);
    connect(btnOK, &QPushButton::clicked, this, &TFrmWinAuth::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmWinAuth::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Unchecked at every showing, so a choice made for one device is not carried over to the next.
    chbReset->setChecked(false);
    focusFirstField(edtUser);
    refreshBtnOKState();
}

void TFrmWinAuth::refreshBtnOKState()
{
    // Disabled only when the user name is empty and the password is not. Both empty, or a user
    // name with any password, leaves OK enabled.
    btnOK->setEnabled(!(edtUser->text().isEmpty() && !edtPasswd->text().isEmpty()));
}

void TFrmWinAuth::btnOKClick()
{
    // The project file could not hold it: refused here, where it is typed.
    if (!isStorablePassword(edtPasswd->text().toStdString())) {
        WholeTextBox(QMessageBox::Warning, "Orvanta", QString::fromStdString(unstorablePasswordText()), QMessageBox::Ok, this)
            .exec();
        // The dialog stays open with the whole password selected, so typing replaces it.
        edtPasswd->setFocus(Qt::OtherFocusReason);
        edtPasswd->selectAll();
        return;
    }
    accept();
}
