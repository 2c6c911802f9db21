#include "forms/TFrmGroupProp.h"

#include "common/LCLanguage.h"

TFrmGroupProp::TFrmGroupProp(QWidget* parent, LCLanguage* language)
    : QDialog(parent),
      languageForm_(this, kWindowKey, language ? language : LCLanguage::instance())
{
    setObjectName("FrmGroupProp");
    setWindowTitle("Group properties");
    setModal(true);
}
