#include "forms/TFrmWinAuth.h"

#include "common/LCLanguage.h"

TFrmWinAuth::TFrmWinAuth(QWidget* parent, LCLanguage* language)
    : QDialog(parent),
      languageForm_(this, kWindowKey, language ? language : LCLanguage::instance())
{
    setObjectName("FrmWinAuth");
    setWindowTitle("Default Windows authorizarion");
    setModal(true);
}
