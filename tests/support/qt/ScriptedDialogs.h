// Dialogs for window tests: every property dialog, the find window, the
// wizard and the action dialog answer from a script instead of showing a
// window, and record what they were asked. A dialog without a scripted
// answer ends as Cancel. GUI thread.
#pragma once

#include "forms/MainWindowDialogs.h"
#include "views/LNElementDialogs.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class LNAction;
class LNTreeInterface;

class ScriptedDialogs final : public LNElementDialogs, public MainWindowDialogs
{
public:
    ~ScriptedDialogs() override;

    // The next new group or device dialog ends with OK, named so (a device
    // with that address); an edit dialog ends with the edit given.
    void acceptGroup(const std::string& name) { groups_.push_back(name); }
    void acceptDevice(const std::string& name, const std::string& ip) { devices_.push_back({name, ip}); }
    void answerEdit(Edit edit) { edits_.push_back(edit); }
    // The next new monitor dialog ends with OK: a TCP monitor named so.
    void acceptMonitor(const std::string& name, bool checkOnCreation)
    {
        monitors_.push_back({name, checkOnCreation});
    }
    // The next monitor edit: how it ends, and what it changed first.
    void answerMonitorEdit(MonitorEdit edit, std::function<void(LNMonitor*)> change = {})
    {
        monitorEdits_.push_back({edit, std::move(change)});
    }
    void answerFind(const std::string& text) { finds_.push_back(text); }
    // The next wizard ends with OK or Cancel; `adds` does first what its
    // pages would have added to the tree.
    void answerWizard(bool ok, std::function<void(LNTreeInterface*)> adds = {})
    {
        wizards_.push_back({ok, std::move(adds)});
    }
    // The next new action dialog ends with OK and the action `make` gives
    // for the monitor (null: Cancel).
    void answerNewAction(std::function<LNAction*(LNMonitor*)> make) { newActions_.push_back(std::move(make)); }
    // The next action edit ends with OK after `change` (none: Cancel).
    void answerActionEdit(std::function<void(LNAction*)> change) { actionEdits_.push_back(std::move(change)); }
    // The next action dialog ends with OK; `make` builds the action it
    // stands for, once per selected monitor.
    void answerAddAction(std::function<LNAction*(LNMonitor*)> make) { actions_.push_back(std::move(make)); }

    // What was asked, in order ("newGroup", "editDevice", "find", ...).
    const std::vector<std::string>& asked() const { return asked_; }

    std::unique_ptr<LNGroup> newGroup(LNTreeInterface* treeInterface, LNGroup* parent) override;
    Edit editGroup(LNTreeInterface* treeInterface, LNGroup* group) override;
    std::unique_ptr<LNDevice> newDevice(LNTreeInterface* treeInterface, LNGroup* parent, int deviceType) override;
    Edit editDevice(LNTreeInterface* treeInterface, LNDevice* device) override;
    NewMonitor newMonitor(LNDevice* device) override;
    MonitorEdit editMonitor(LNMonitor* monitor, const std::function<void()>& applied) override;
    std::optional<std::string> findText() override;
    void showOptions() override { asked_.push_back("options"); }
    void showAbout() override { asked_.push_back("about"); }
    bool runScanWizard(LNTreeInterface* treeInterface) override;
    bool addActions(const std::vector<LNMonitor*>& monitors) override;
    LNAction* newAction(LNMonitor* monitor) override;
    bool editAction(LNMonitor* monitor, LNAction* action) override;

private:
    Edit nextEdit();

    struct MonitorAnswer
    {
        std::string name;
        bool start;
    };
    struct MonitorEditAnswer
    {
        MonitorEdit edit;
        std::function<void(LNMonitor*)> change;
    };

    std::deque<std::string> groups_;
    std::deque<std::pair<std::string, std::string>> devices_;
    std::deque<Edit> edits_;
    std::deque<MonitorAnswer> monitors_;
    std::deque<MonitorEditAnswer> monitorEdits_;
    std::deque<std::string> finds_;
    struct WizardAnswer
    {
        bool ok;
        std::function<void(LNTreeInterface*)> adds;
    };
    std::deque<WizardAnswer> wizards_;
    std::deque<std::function<LNAction*(LNMonitor*)>> newActions_;
    std::deque<std::function<void(LNAction*)>> actionEdits_;
    std::deque<std::function<LNAction*(LNMonitor*)>> actions_;
    std::vector<std::string> asked_;
};
