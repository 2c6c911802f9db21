#include "forms/TFrmAddRange.h"

#include "common/LCLanguage.h"

TFrmAddRange::TFrmAddRange(QWidget* parent, LCLanguage* language)
    : QDialog(parent),
      languageForm_(this, kWindowKey, language ? language : LCLanguage::instance())
{
    setObjectName("FrmAddRange");
    setWindowTitle("Add range");
    setModal(true);
}
