#include "forms/TFrmOptions.h"

#include "common/LCLanguage.h"

TFrmOptions::TFrmOptions(QWidget* parent, LCLanguage* language)
    : QDialog(parent),
      languageForm_(this, kWindowKey, language ? language : LCLanguage::instance())
{
    setObjectName("FrmOptions");
    setWindowTitle("Options");
    setModal(true);
}
