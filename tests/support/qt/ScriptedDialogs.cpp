/*
 * Answers each element, find, wizard and action dialog from a queue per kind that the test fills
 * beforehand: every call takes the front answer and pops it, so answers are used in the order they
 * were given. Each dialog method first appends its name to asked_, so the record also holds
 * dialogs that found no answer. An empty queue gives that dialog's cancel result: null,
 * NotAccepted, an empty struct, nullopt or false. Where an answer carries a callback, it runs on
 * the real monitor, tree or action before the result is returned, doing what the dialog's pages
 * would have written.
 */
#include "qt/ScriptedDialogs.h"

#include "model/LNDevice.h"
#include "model/LNAction.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"

ScriptedDialogs::~ScriptedDialogs() = default;

// Shared by editGroup and editDevice, which draw from one queue, so answerEdit calls serve group
// and device edits alike, in call order.
LNElementDialogs::Edit ScriptedDialogs::nextEdit()
{
    if (edits_.empty())
        return NotAccepted;
    const Edit edit = edits_.front();
    edits_.pop_front();
    return edit;
}

std::unique_ptr<LNGroup> ScriptedDialogs::newGroup(LNTreeInterface*, LNGroup*)
{
    asked_.push_back("newGroup");
    if (groups_.empty())
        return nullptr;
    // The group is built from the scripted name alone, with id 0; the parent argument is not
    // passed on.
    auto group = std::make_unique<LNGroup>(0, groups_.front());
    groups_.pop_front();
    return group;
}

LNElementDialogs::Edit ScriptedDialogs::editGroup(LNTreeInterface*, LNGroup*)
{
    asked_.push_back("editGroup");
    return nextEdit();
}

std::unique_ptr<LNDevice> ScriptedDialogs::newDevice(LNTreeInterface*, LNGroup* parent, int deviceType)
{
    asked_.push_back("newDevice");
    if (devices_.empty())
        return nullptr;
    // Unlike a group, the device is built with its parent, taking the name and then the address
    // from the queued pair.
    auto device = std::make_unique<LNDevice>(0, parent, devices_.front().first, devices_.front().second);
    // As the dialog does: a type chosen beforehand is the device's.
    if (deviceType >= 0)
        device->setDevType(deviceType);
    devices_.pop_front();
    return device;
}

LNElementDialogs::Edit ScriptedDialogs::editDevice(LNTreeInterface*, LNDevice*)
{
    asked_.push_back("editDevice");
    return nextEdit();
}

LNElementDialogs::NewMonitor ScriptedDialogs::newMonitor(LNDevice* device)
{
    asked_.push_back("newMonitor");
    // An empty NewMonitor, holding no monitor, is the cancelled result.
    if (monitors_.empty())
        return {};
    NewMonitor made;
    // Every scripted monitor is a TCP monitor with a fixed server port parameter; only its name
    // and whether it is checked at once come from the script.
    made.monitor = std::make_unique<LNMonitor>(0, device, monitors_.front().name, MonitorTcp, 60);
    made.monitor->setParam("serverPort", "80");
    made.checkOnCreation = monitors_.front().start;
    monitors_.pop_front();
    return made;
}

LNElementDialogs::MonitorEdit ScriptedDialogs::editMonitor(LNMonitor* monitor, const std::function<void()>& applied)
{
    asked_.push_back("editMonitor");
    if (monitorEdits_.empty())
        return {};
    // Moved out so that the change callback leaves the queue together with the answer.
    MonitorEditAnswer answer = std::move(monitorEdits_.front());
    monitorEdits_.pop_front();
    // The change runs before applied, so anything applied triggers already sees the altered
    // monitor.
    if (answer.change)
        answer.change(monitor);
    // As the dialog's Apply or OK that wrote the monitor.
    if (answer.edit.applied && applied)
        applied();
    return answer.edit;
}

std::optional<std::string> ScriptedDialogs::findText()
{
    asked_.push_back("find");
    if (finds_.empty())
        return std::nullopt;
    std::string text = finds_.front();
    finds_.pop_front();
    return text;
}

bool ScriptedDialogs::runScanWizard(LNTreeInterface* treeInterface)
{
    asked_.push_back("wizard");
    if (wizards_.empty())
        return false;
    WizardAnswer answer = std::move(wizards_.front());
    wizards_.pop_front();
    if (answer.adds)
        answer.adds(treeInterface);
    return answer.ok;
}

bool ScriptedDialogs::addActions(const std::vector<LNMonitor*>& monitors)
{
    asked_.push_back("addActions " + std::to_string(monitors.size()));
    if (actions_.empty())
        return false;
    // As the dialog does: the settings are taken once and each monitor gets
    // an action object of its own.
    const auto make = std::move(actions_.front());
    actions_.pop_front();
    for (LNMonitor* monitor : monitors)
        if (LNAction* action = make(monitor); action && !monitor->addAction(action))
            LNAction::dispose(action);
    // OK whatever the monitors took, even when no monitor was selected.
    return true;
}

LNAction* ScriptedDialogs::newAction(LNMonitor* monitor)
{
    asked_.push_back("newAction");
    if (newActions_.empty())
        return nullptr;
    auto make = std::move(newActions_.front());
    newActions_.pop_front();
    // A queued empty function means Cancel, just as an empty queue does.
    return make ? make(monitor) : nullptr;
}

bool ScriptedDialogs::editAction(LNMonitor*, LNAction* action)
{
    asked_.push_back("editAction");
    if (actionEdits_.empty())
        return false;
    auto change = std::move(actionEdits_.front());
    actionEdits_.pop_front();
    // As in newAction, an empty function queued by answerActionEdit gives Cancel, and the action
    // is left untouched.
    if (!change)
        return false;
    change(action);
    return true;
}
