#include "forms/TFrmActionProp.h"

#include "common/LCLanguage.h"

TFrmActionProp::TFrmActionProp(QWidget* parent, LCLanguage* language)
    : QDialog(parent),
      languageForm_(this, kWindowKey, language ? language : LCLanguage::instance())
{
    setObjectName("FrmActionProp");
    setWindowTitle("Action properties");
    setModal(true);
}
