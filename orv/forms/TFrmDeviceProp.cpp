#include "forms/TFrmDeviceProp.h"

#include "common/LCLanguage.h"

TFrmDeviceProp::TFrmDeviceProp(QWidget* parent, LCLanguage* language)
    : QDialog(parent),
      languageForm_(this, kWindowKey, language ? language : LCLanguage::instance())
{
    setObjectName("FrmDeviceProp");
    setWindowTitle("Device properties");
    setModal(true);
}
