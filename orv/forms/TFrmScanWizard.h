// The discovery wizard: scans address ranges and adds the devices it finds.
// One instance is created at start-up and never shown; the main window
// makes a fresh one for every scan and translates it then. GUI thread.
// An empty window with its object name and translation section: the
// program makes and translates its windows in a fixed order.
#pragma once

#include <QDialog>

class LCLanguage;

class TFrmScanWizard final : public QDialog
{
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "ScanWizardWindow";

    // `language` is unused until the wizard has controls to translate.
    explicit TFrmScanWizard(QWidget* parent = nullptr, LCLanguage* language = nullptr);
};
