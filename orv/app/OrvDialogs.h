// The program's dialogs behind the main window's and the tree operations'
// dialog interfaces: the single windows the program entry made (the global
// form variables); the discovery wizard is made anew for each use. A window
// that does not exist ends as Cancel.
// GUI thread only; owned by the main window.
#pragma once

#include "forms/MainWindowDialogs.h"
#include "views/LNElementDialogs.h"

class UserPrompts;

class OrvDialogs final : public LNElementDialogs, public MainWindowDialogs
{
public:
    // The prompts the dialogs' own boxes use.
    explicit OrvDialogs(UserPrompts* prompts) : prompts_(prompts) {}

    LNGroup* newGroup(LNTreeInterface* treeInterface, LNGroup* parent) override;
    Edit editGroup(LNTreeInterface* treeInterface, LNGroup* group) override;
    LNDevice* newDevice(LNTreeInterface* treeInterface, LNGroup* parent, int deviceType) override;
    Edit editDevice(LNTreeInterface* treeInterface, LNDevice* device) override;
    NewMonitor newMonitor(LNDevice* device) override;
    MonitorEdit editMonitor(LNMonitor* monitor) override;

    std::optional<std::string> findText() override;
    void showOptions() override;
    void showAbout() override;
    bool runScanWizard(LNTreeInterface* treeInterface) override;
    bool addActions(const std::vector<LNMonitor*>& monitors) override;
    LNAction* newAction(LNMonitor* monitor) override;
    bool editAction(LNMonitor* monitor, LNAction* action) override;

private:
    UserPrompts* prompts_;
};
