// The command layer between the main window's menus and the model: one
// operation per command on a group, a device, a map node or a monitor. Each
// asks its question or shows the element's property dialog, changes the
// model through the tree facade, and brings the tree, the list and the map
// up to date. GUI thread only; owned by the main window; borrows the facade,
// both presenters, the dialogs and the prompts.
#pragma once

#include "views/LNElementDialogs.h"

#include <functional>
#include <utility>
#include <vector>

class LCLanguage;
class LNDevice;
class LNElement;
class LNGroup;
class LNMapPresenter;
class LNMonitor;
class LNTreeInterface;
class LNTreePresenter;
class UserPrompts;

class LNTreeOperations
{
public:
    LNTreeOperations(LNTreeInterface* treeInterface, LNTreePresenter* treePresenter, LNMapPresenter* mapPresenter);
    LNTreeOperations(const LNTreeOperations&) = delete;
    LNTreeOperations& operator=(const LNTreeOperations&) = delete;

    // Not set: every dialog ends as Cancel, the standard prompts, the
    // process's language manager (for the questions' texts).
    void setDialogs(LNElementDialogs* dialogs) { dialogs_ = dialogs; }
    void setPrompts(UserPrompts* prompts) { prompts_ = prompts; }
    void setLanguage(const LCLanguage* language) { language_ = language; }
    // Runs after every group, device or monitor dialog that was not
    // cancelled, so that each view showing an element's name, address or
    // description (not only the tree and the map) shows the new one at once.
    void setElementEdited(std::function<void()> edited) { elementEdited_ = std::move(edited); }

    // The four root groups (into an empty tree), then the tree view.
    void newTree();

    // Only below a group that holds groups, and not beyond the nesting
    // limit (the user is told so); the new group lands at (x, y) on the
    // map ((0, 0): the first free cell). True when inserted.
    bool addGroup(LNElement* parent, int x, int y);
    // After Yes: the group with everything below it, and the lines of its
    // devices and map nodes; a root group or one whose monitors are being
    // checked stays, lines included, and nothing is said.
    void removeGroup(LNGroup* group);
    LNElementDialogs::Edit groupProperties(LNGroup* group);
    // Below a group that holds groups or devices (or no parent at all), not
    // beyond the nesting limit; type -1 is chosen in the dialog. True when
    // inserted.
    bool addDevice(LNElement* parent, int deviceType, int x, int y);
    // After Yes: the device's lines, then the device with its monitors.
    void removeDevice(LNDevice* device);
    LNElementDialogs::Edit deviceProperties(LNDevice* device);
    // The map node selected on the map, with its lines; no question.
    void removeMapNode();
    // A new monitor of the device selected in the tree (a group takes none).
    bool addMonitor(LNElement* element);
    // The monitor leaves the engine (its messages naming its device) and the
    // model; with `removeRow` its list row goes too (-1: the selected row).
    void removeMonitor(LNMonitor* monitor, int row, bool removeRow);
    // The monitors of the list's rows leave the project together (one wait
    // for the engine), and their rows the list.
    void removeMonitors(const std::vector<std::pair<LNMonitor*, int>>& rows);
    // True when the dialog wrote settings into the monitor, even when an
    // Apply was followed by Cancel. `applied` runs after each write, while
    // the dialog may still be open.
    bool monitorProperties(LNMonitor* monitor, int row, const std::function<void()>& applied = {});

private:
    LNElementDialogs& dialogs() const;
    bool ask(const char* key, const std::string& name) const;
    // Whether a group or device (`what`: "Group", "Device") may go below the
    // parent; when not, the user is told the nesting limit.
    bool roomBelow(const LNElement* parent, const char* what) const;
    // The element's tree-view node; -1 when it has none, and then the views
    // are left alone (index 0 is the network root, never a stand-in).
    int nodeIndexOf(const LNElement* element) const;
    void redrawMap(bool dropSelection);
    void tellEdited() const;

    LNTreeInterface* const treeInterface_;
    LNTreePresenter* const treePresenter_;
    std::function<void()> elementEdited_;
    LNMapPresenter* const mapPresenter_;
    LNElementDialogs* dialogs_ = nullptr;
    UserPrompts* prompts_ = nullptr;
    const LCLanguage* language_ = nullptr;
};
