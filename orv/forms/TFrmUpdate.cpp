#include "forms/TFrmUpdate.h"

#include "common/LCLanguage.h"

TFrmUpdate::TFrmUpdate(QWidget* parent, LCLanguage* language)
    : QDialog(parent),
      languageForm_(this, kWindowKey, language ? language : LCLanguage::instance())
{
    setObjectName("FrmUpdate");
    setWindowTitle("Update");
    setModal(true);
}
