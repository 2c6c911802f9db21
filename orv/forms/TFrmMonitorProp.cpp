#include "forms/TFrmMonitorProp.h"

#include "common/LCLanguage.h"

TFrmMonitorProp::TFrmMonitorProp(QWidget* parent, LCLanguage* language)
    : QDialog(parent),
      languageForm_(this, kWindowKey, language ? language : LCLanguage::instance())
{
    setObjectName("FrmMonitorProp");
    setWindowTitle("Monitor properties");
    setModal(true);
}
