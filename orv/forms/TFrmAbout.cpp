#include "forms/TFrmAbout.h"

#include "common/LCLanguage.h"

TFrmAbout::TFrmAbout(QWidget* parent, LCLanguage* language)
    : QDialog(parent),
      languageForm_(this, kWindowKey, language ? language : LCLanguage::instance())
{
    setObjectName("FrmAbout");
    setWindowTitle("About Orvanta");
    setModal(true);
}
