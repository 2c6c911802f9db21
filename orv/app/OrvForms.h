// The program's windows, made once each by the program entry in the fixed
// order (the main window first, so it is the main window). The dialogs reach
// the main window through the dialog interfaces it is handed here, never
// through globals. GUI thread only; owned by the entry for the length of the
// message loop, and destroyed in the reverse order of creation.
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

class OrvForms
{
public:
    // Creates every window in the program's order and hands the dialogs to
    // the main window. The dialogs register with the services' language
    // manager.
    explicit OrvForms(const TFrmMainORV::Services& services = TFrmMainORV::Services());
    ~OrvForms();
    OrvForms(const OrvForms&) = delete;
    OrvForms& operator=(const OrvForms&) = delete;

    TFrmMainORV& main() const { return *main_; }
    TFrmUpdate& update() const { return *update_; }
    // The object names of the windows, in creation order.
    std::vector<std::string> creationOrder() const;

private:
    // In creation order: members are destroyed in the reverse one.
    std::unique_ptr<TFrmMainORV> main_;
    std::unique_ptr<TFrmGroupProp> group_;
    std::unique_ptr<TFrmAbout> about_;
    std::unique_ptr<TFrmDeviceProp> device_;
    std::unique_ptr<TFrmMonitorProp> monitor_;
    std::unique_ptr<TFrmActionProp> action_;
    std::unique_ptr<TFrmOptions> options_;
    std::unique_ptr<TFrmScanWizard> scanWizard_;
    std::unique_ptr<TFrmFindDevice> find_;
    std::unique_ptr<TFrmAddRange> addRange_;
    std::unique_ptr<TFrmUpdate> update_;
    std::unique_ptr<TFrmWinAuth> winAuth_;
};
