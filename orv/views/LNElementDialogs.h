// The property dialogs of groups, devices and monitors as the tree
// operations use them: each call prepares the dialog, shows it modally and
// reports how it ended. A new element comes back, the caller's to own, only
// when the dialog ended with OK (and accepted it); otherwise it is gone.
// The program's implementation shows the single dialog windows; tests script
// the answers. GUI thread only.
#pragma once

#include <functional>
#include <memory>

class LNDevice;
class LNGroup;
class LNMonitor;
class LNTreeInterface;

class LNElementDialogs
{
public:
    // An edit's outcome: not accepted (Cancel), accepted without a change,
    // accepted with a change.
    enum Edit { NotAccepted = -1, Unchanged = 0, Changed = 1 };

    struct NewMonitor
    {
        std::unique_ptr<LNMonitor> monitor;  // null: cancelled
        bool checkOnCreation = false;
    };

    struct MonitorEdit
    {
        // Ended with OK and accepted.
        bool accepted = false;
        // The dialog wrote its settings into the monitor (with OK or Apply);
        // an Apply stays applied when the dialog is then cancelled.
        bool applied = false;
    };

    virtual ~LNElementDialogs() = default;

    // A new group (id 0, so the tree numbers and places it) below the parent.
    virtual std::unique_ptr<LNGroup> newGroup(LNTreeInterface* treeInterface, LNGroup* parent) = 0;
    virtual Edit editGroup(LNTreeInterface* treeInterface, LNGroup* group) = 0;
    // A new device below the parent; type 0-13 fixed, -1 chosen in the dialog.
    virtual std::unique_ptr<LNDevice> newDevice(LNTreeInterface* treeInterface, LNGroup* parent, int deviceType) = 0;
    virtual Edit editDevice(LNTreeInterface* treeInterface, LNDevice* device) = 0;
    // A new monitor of the device (null: none).
    virtual NewMonitor newMonitor(LNDevice* device) = 0;
    // `applied` runs after every Apply (or OK) that wrote the monitor, while
    // the dialog may still be open, so the caller can have it checked anew
    // at once.
    virtual MonitorEdit editMonitor(LNMonitor* monitor, const std::function<void()>& applied) = 0;
};
