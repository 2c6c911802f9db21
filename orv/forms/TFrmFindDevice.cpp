#include "forms/TFrmFindDevice.h"

#include "common/LCLanguage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmFindDevice::TFrmFindDevice(QWidget* parent, LCLanguage* language)
    : QDialog(parent),
      languageForm_(this, kWindowKey, language ? language : LCLanguage::instance())
{
    setObjectName("FrmFindDevice");
    setWindowTitle("Find device");
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    auto* lblFind = new QLabel("Enter the name (or its part) of the device or group to find:", this);
    lblFind->setObjectName("lblFind");
    edtDevice = new QLineEdit(this);
    edtDevice->setObjectName("edtDevice");
    layout->addWidget(lblFind);
    layout->addWidget(edtDevice);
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
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TFrmFindDevice::searchText() const
{
    return edtDevice->text();
}

void TFrmFindDevice::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    edtDevice->clear();
    edtDevice->setFocus();
}
