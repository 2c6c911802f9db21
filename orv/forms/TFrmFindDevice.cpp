/*
 * Modal find dialog with one line edit whose text the caller reads through searchText after OK; it
 * searches nothing itself. OK accepts, Cancel rejects, and each showing clears the field and
 * focuses it, so no earlier search lingers.
 */
#include "forms/TFrmFindDevice.h"

#include "common/LCLanguage.h"
#include "forms/DialogParts.h"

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
    edtDevice = new QLineEdit(this);
    edtDevice->setObjectName("edtDevice");
    layout->addWidget(
        fieldCaption(this, "lblFind", "Enter the name (or its part) of the device or group to find:", edtDevice));
    layout->addWidget(edtDevice);
    DialogButtons buttons(this, false);
    btnOK = buttons.ok;
    btnCancel = buttons.cancel;
    layout->addLayout(buttons.row);
    // The main window's help tells how the search goes.
    addHelpKey(this, language, "mainwindow", "find");
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TFrmFindDevice::searchText() const
{
    // The text as typed, untrimmed; it may be empty, since OK stays enabled whatever the field
    // holds.
    return edtDevice->text();
}

void TFrmFindDevice::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    edtDevice->clear();
    focusFirstField(edtDevice);
}
