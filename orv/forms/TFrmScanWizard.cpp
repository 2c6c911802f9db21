#include "forms/TFrmScanWizard.h"

TFrmScanWizard::TFrmScanWizard(QWidget* parent, LCLanguage*) : QDialog(parent)
{
    setObjectName("FrmScanWizard");
    setWindowTitle("Scan wizard");
    setModal(true);
}
