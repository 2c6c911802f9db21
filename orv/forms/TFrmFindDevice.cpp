#include "forms/TFrmFindDevice.h"

#include "common/LCLanguage.h"

TFrmFindDevice::TFrmFindDevice(QWidget* parent, LCLanguage* language)
    : QDialog(parent),
      languageForm_(this, kWindowKey, language ? language : LCLanguage::instance())
{
    setObjectName("FrmFindDevice");
    setWindowTitle("Find device");
    setModal(true);
}
