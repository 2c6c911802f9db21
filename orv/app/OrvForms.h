// The program's windows, made once each by the program entry in the fixed
// order (the main window first, so it is the main window) and reached by the
// rest of the program through the global form variables. GUI thread only;
// owned by the entry for the length of the message loop.
#pragma once

#include "forms/TFrmMainORV.h"

#include <memory>
#include <string>
#include <vector>

class TFrmAbout;
class TFrmActionProp;
class TFrmAddRange;
class TFrmDeviceProp;
class TFrmFindDevice;
class TFrmGroupProp;
class TFrmMonitorProp;
class TFrmOptions;
class TFrmScanWizard;
class TFrmUpdate;
class TFrmWinAuth;
class QWidget;

extern TFrmMainORV* FrmMainORV;
extern TFrmGroupProp* FrmGroupProp;
extern TFrmAbout* FrmAbout;
extern TFrmDeviceProp* FrmDeviceProp;
extern TFrmMonitorProp* FrmMonitorProp;
extern TFrmActionProp* FrmActionProp;
extern TFrmOptions* FrmOptions;
extern TFrmScanWizard* FrmScanWizard;
extern TFrmFindDevice* FrmFindDevice;
extern TFrmAddRange* FrmAddRange;
extern TFrmUpdate* FrmUpdate;
extern TFrmWinAuth* FrmWinAuth;

class OrvForms
{
public:
    // Creates every window in the program's order and sets the globals.
    // The dialogs register with the services' language manager.
    explicit OrvForms(const TFrmMainORV::Services& services = TFrmMainORV::Services());
    // Destroys them in the reverse order and clears the globals.
    ~OrvForms();
    OrvForms(const OrvForms&) = delete;
    OrvForms& operator=(const OrvForms&) = delete;

    TFrmMainORV& main() const { return *FrmMainORV; }
    // The object names of the windows, in creation order.
    std::vector<std::string> creationOrder() const;

private:
    std::vector<std::unique_ptr<QWidget>> windows_;
};
