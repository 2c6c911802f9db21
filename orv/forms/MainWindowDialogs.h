// The dialogs the main window opens itself (the element dialogs go through
// the tree operations): each call prepares the dialog, shows it modally and
// reports how it ended. The program's implementation shows the single
// dialog windows; tests script the answers. GUI thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

class LNAction;
class LNMonitor;
class LNTreeInterface;

class MainWindowDialogs
{
public:
    virtual ~MainWindowDialogs() = default;

    // The find window's text after OK; nothing after Cancel.
    virtual std::optional<std::string> findText() = 0;
    virtual void showOptions() = 0;
    virtual void showAbout() = 0;
    // A fresh discovery wizard over the project; true when it ended with OK
    // (it may have added groups and devices).
    virtual bool runScanWizard(LNTreeInterface* treeInterface) = 0;
    // One new action with the same settings for each monitor (the dialog is
    // shown once, for the first); true when they were added.
    virtual bool addActions(const std::vector<LNMonitor*>& monitors) = 0;
    // The action dialog making a new action for `monitor`: the action after
    // OK, which the caller adds to the monitor; null after Cancel.
    // Without an action dialog, Cancel.
    virtual LNAction* newAction(LNMonitor* monitor)
    {
        (void)monitor;
        return nullptr;
    }
    // The action dialog changing `action`, one of `monitor`'s, in place;
    // true after OK.
    virtual bool editAction(LNMonitor* monitor, LNAction* action)
    {
        (void)monitor;
        (void)action;
        return false;
    }
};
