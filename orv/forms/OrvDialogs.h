// The program's dialogs behind the main window's and the tree operations'
// dialog interfaces: the single windows the program entry made and handed
// over (not owned); the discovery wizard is made anew for each use. A window
// that was not handed over ends as Cancel.
// GUI thread only; owned by the main window.
#pragma once

#include "forms/MainWindowDialogs.h"
#include "views/LNElementDialogs.h"

class TFrmAbout;
class TFrmActionProp;
class TFrmAddRange;
class TFrmDeviceProp;
class TFrmFindDevice;
class TFrmGroupProp;
class TFrmMonitorProp;
class TFrmOptions;
class UserPrompts;

// The dialog windows, none owned; null: that dialog ends as Cancel.
struct OrvDialogWindows
{
    TFrmGroupProp* group = nullptr;
    TFrmDeviceProp* device = nullptr;
    TFrmMonitorProp* monitor = nullptr;
    TFrmActionProp* action = nullptr;
    TFrmOptions* options = nullptr;
    TFrmFindDevice* find = nullptr;
    TFrmAbout* about = nullptr;
    // The scan wizard's range dialog; null: each wizard makes its own.
    TFrmAddRange* addRange = nullptr;
};

class OrvDialogs final : public LNElementDialogs, public MainWindowDialogs
{
public:
    using Windows = OrvDialogWindows;

    // The prompts the dialogs' own boxes use.
    explicit OrvDialogs(UserPrompts* prompts, const Windows& windows = Windows()) : prompts_(prompts), w_(windows) {}
    void setWindows(const Windows& windows) { w_ = windows; }

    std::unique_ptr<LNGroup> newGroup(LNTreeInterface* treeInterface, LNGroup* parent) override;
    Edit editGroup(LNTreeInterface* treeInterface, LNGroup* group) override;
    std::unique_ptr<LNDevice> newDevice(LNTreeInterface* treeInterface, LNGroup* parent, int deviceType) override;
    Edit editDevice(LNTreeInterface* treeInterface, LNDevice* device) override;
    NewMonitor newMonitor(LNDevice* device) override;
    MonitorEdit editMonitor(LNMonitor* monitor, const std::function<void()>& applied) override;

    std::optional<std::string> findText() override;
    void showOptions() override;
    void showAbout() override;
    bool runScanWizard(LNTreeInterface* treeInterface) override;
    bool addActions(const std::vector<LNMonitor*>& monitors) override;
    LNAction* newAction(LNMonitor* monitor) override;
    bool editAction(LNMonitor* monitor, LNAction* action) override;

private:
    UserPrompts* prompts_;
    Windows w_;
};
