/*
 * Carries out each edit the window asks for on groups, devices, map nodes and monitors in much the
 * same order: check the element and where it goes, ask the question or open the dialog, change the
 * model through the tree facade, then update the tree view through the element's node index,
 * redraw the map and, after property dialogs, run the edited callback. Dialogs, prompts and
 * language fall back to a stub that edits nothing, the standard prompts and the process language
 * when none were set. Either presenter may be absent and is checked before each use; the facade is
 * called unchecked, so it must be present.
 */
#include "views/LNTreeOperations.h"

#include "views/NamedQuestion.h"
#include "views/OrvStrings.h"
#include "common/LCLanguage.h"
#include "common/LCProjectDepth.h"
#include "forms/UserPrompts.h"
#include "model/LNDevice.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"
#include "model/LNNode.h"
#include "model/LNTreeInterface.h"
#include "views/LNMapPresenter.h"
#include "views/LNTreePresenter.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Until the window hands over its dialogs nothing can be edited.
class NoDialogs final : public LNElementDialogs
{
public:
    // Creation returns null and editing returns NotAccepted or an empty result, so every add
    // operation returns false and every property operation returns before any view is touched.
    std::unique_ptr<LNGroup> newGroup(LNTreeInterface*, LNGroup*) override { return nullptr; }
    Edit editGroup(LNTreeInterface*, LNGroup*) override { return NotAccepted; }
    std::unique_ptr<LNDevice> newDevice(LNTreeInterface*, LNGroup*, int) override { return nullptr; }
    Edit editDevice(LNTreeInterface*, LNDevice*) override { return NotAccepted; }
    NewMonitor newMonitor(LNDevice*) override { return {}; }
    MonitorEdit editMonitor(LNMonitor*, const std::function<void()>&) override { return {}; }
};

} // namespace

LNTreeOperations::LNTreeOperations(LNTreeInterface* treeInterface, LNTreePresenter* treePresenter,
                                   LNMapPresenter* mapPresenter)
    : treeInterface_(treeInterface), treePresenter_(treePresenter), mapPresenter_(mapPresenter)
{
}

// One stub is shared by every instance and is used whenever no dialogs were set.
LNElementDialogs& LNTreeOperations::dialogs() const
{
    static NoDialogs none;
    return dialogs_ ? *dialogs_ : none;
}

// The element's name fills the question text found under key; a No answer makes the caller return
// with nothing changed.
bool LNTreeOperations::ask(const char* key, const std::string& name) const
{
    const LCLanguage& language = language_ ? *language_ : *LCLanguage::instance();
    UserPrompts& prompts = prompts_ ? *prompts_ : UserPrompts::standard();
    return prompts.askYesNo(nullptr, OrvStrings::kProductName, namedQuestion(language.getText(key), {name}));
}

// Reads the index that the tree presenter rebuilds after each change to its nodes; find, unlike
// operator[], adds no entry for an id that has none.
int LNTreeOperations::nodeIndexOf(const LNElement* element) const
{
    if (!element)
        return -1;
    const auto& index = treeInterface_->tree()->nodeIndex();
    const auto found = index.find(element->id());
    return found == index.end() ? -1 : found->second;
}

void LNTreeOperations::redrawMap(bool dropSelection)
{
    if (mapPresenter_)
        mapPresenter_->redraw(dropSelection);
}

void LNTreeOperations::newTree()
{
    treeInterface_->createRoots();
    if (treePresenter_)
        treePresenter_->rebuild();
}

// A parent the facade cannot find passes this check, leaving the insertion itself to succeed or
// fail. The level named in the message is one below the parent's depth, the level the new element
// would take.
bool LNTreeOperations::roomBelow(const LNElement* parent, const char* what) const
{
    const LNTreeInterface::iterator at = treeInterface_->find(parent);
    if (at.empty() || at == treeInterface_->tree()->end() || treeInterface_->hasRoomBelow(at))
        return true;
    // Said before the dialog, so that nobody fills it in for nothing.
    UserPrompts& prompts = prompts_ ? *prompts_ : UserPrompts::standard();
    prompts.showMessage(nullptr, UserPrompts::Icon::Warning, OrvStrings::kProductName,
                        "Error. This adds " + LCProjectDepth::levelFault(what, treeInterface_->tree()->depth(at) + 1) + ".");
    return false;
}

// Only a group of groups takes a new group, and the room check runs before the dialog. A raw
// pointer is kept before ownership moves into the tree, so the tree view can still be given the
// new group.
bool LNTreeOperations::addGroup(LNElement* parent, int x, int y)
{
    if (!isElementKind(parent, ElementGroup) || static_cast<LNGroup*>(parent)->groupType() != GroupOfGroups)
        return false;
    if (!roomBelow(parent, "Group"))
        return false;
    auto* parentGroup = static_cast<LNGroup*>(parent);
    std::unique_ptr<LNGroup> made = dialogs().newGroup(treeInterface_, parentGroup);
    if (!made)
        return false;
    made->setPosition(x, y);
    LNGroup* group = made.get();
    // An empty iterator from the facade means nothing was inserted, and the views stay as they
    // were.
    if (treeInterface_->insertGroup(std::move(made), treeInterface_->find(parent)).empty())
        return false;
    if (treePresenter_)
        if (const int parentIndex = nodeIndexOf(parent); parentIndex >= 0)
            treePresenter_->addElementNode(group, parentIndex);
    redrawMap(false);
    return true;
}

void LNTreeOperations::removeGroup(LNGroup* group)
{
    if (!group || !ask("MapPresenterDeleteAllGroups", group->name()))
        return;
    // The index and the iterator are read while the group is still in the tree and still listed in
    // the node index.
    const int index = nodeIndexOf(group);
    const LNTreeInterface::iterator at = treeInterface_->find(group);
    // A refused removal must keep every line; only a group that goes takes
    // the lines of what lies below it.
    if (!treeInterface_->canRemoveGroup(group, at))
        return;
    if (mapPresenter_) {
        LNTree* tree = treeInterface_->tree();
        std::vector<LNElement*> ends;
        // Visits every descendant, not only the direct children, collecting each device and map
        // node whose lines must go.
        std::function<void(LNTree::iterator)> collect = [&](LNTree::iterator pos) {
            for (auto c = tree->child_begin(pos); c != tree->child_end(pos); ++c) {
                if (isElementKind(*c, ElementDevice) || isElementKind(*c, ElementNode))
                    ends.push_back(*c);
                collect(LNTree::iterator::fromChildIterator(c));
            }
        };
        collect(at);
        for (LNElement* end : ends)
            mapPresenter_->removeConnectorsOf(end);
    }
    // When the facade refuses the removal, the tree view and the map are left unchanged.
    if (!treeInterface_->removeGroup(group, at))
        return;
    if (treePresenter_ && index >= 0)
        treePresenter_->removeElementNode(index);
    redrawMap(true);
}

LNElementDialogs::Edit LNTreeOperations::groupProperties(LNGroup* group)
{
    if (!group)
        return LNElementDialogs::NotAccepted;
    // Any result other than NotAccepted refreshes the node's caption, redraws the map and runs the
    // edited callback; the result itself goes back to the caller.
    const LNElementDialogs::Edit edit = dialogs().editGroup(treeInterface_, group);
    if (edit == LNElementDialogs::NotAccepted)
        return edit;
    if (treePresenter_)
        if (const int index = nodeIndexOf(group); index >= 0)
            treePresenter_->updateElementNode(group, index);
    redrawMap(false);
    tellEdited();
    return edit;
}

bool LNTreeOperations::addDevice(LNElement* parent, int deviceType, int x, int y)
{
    // With no parent the dialog gets a null group; with one, the parent must be a group of groups
    // or of devices and must have room below it.
    LNGroup* parentGroup = nullptr;
    if (parent) {
        if (!isElementKind(parent, ElementGroup))
            return false;
        parentGroup = static_cast<LNGroup*>(parent);
        if (parentGroup->groupType() != GroupOfGroups && parentGroup->groupType() != GroupOfDevices)
            return false;
        if (!roomBelow(parent, "Device"))
            return false;
    }
    std::unique_ptr<LNDevice> made = dialogs().newDevice(treeInterface_, parentGroup, deviceType);
    if (!made)
        return false;
    made->setPosition(x, y);
    LNDevice* device = made.get();
    if (treeInterface_->insertDevice(std::move(made), treeInterface_->find(parent)).empty())
        return false;
    if (treePresenter_)
        if (const int parentIndex = nodeIndexOf(parent); parentIndex >= 0)
            treePresenter_->addElementNode(device, parentIndex);
    redrawMap(false);
    return true;
}

void LNTreeOperations::removeDevice(LNDevice* device)
{
    if (!device || !ask("MapPresenterDeleteAllDevices", device->name()))
        return;
    const int index = nodeIndexOf(device);
    // An element the tree does not hold is left alone, its lines included.
    if (treeInterface_->find(device) == treeInterface_->tree()->end())
        return;
    // The lines go before the device, so no line is left pointing at a removed element.
    if (mapPresenter_)
        mapPresenter_->removeConnectorsOf(device);
    // The facade waits until the engine has let go of the device's monitors
    // (or parks them): no pause is needed before the views are rebuilt.
    if (!treeInterface_->removeDevice(device))
        return;
    if (treePresenter_ && index >= 0)
        treePresenter_->removeElementNode(index);
    redrawMap(true);
}

LNElementDialogs::Edit LNTreeOperations::deviceProperties(LNDevice* device)
{
    if (!device)
        return LNElementDialogs::NotAccepted;
    const LNElementDialogs::Edit edit = dialogs().editDevice(treeInterface_, device);
    if (edit == LNElementDialogs::NotAccepted)
        return edit;
    if (treePresenter_)
        if (const int index = nodeIndexOf(device); index >= 0)
            treePresenter_->updateElementNode(device, index);
    redrawMap(false);
    tellEdited();
    return edit;
}

void LNTreeOperations::removeMapNode()
{
    if (!mapPresenter_ || !mapPresenter_->isNodeSelected())
        return;
    // The cast relies on isNodeSelected having confirmed that the selected element is a map node.
    auto* node = static_cast<LNNode*>(mapPresenter_->selectedElement());
    mapPresenter_->removeConnectorsOf(node);
    treeInterface_->removeNode(node);
    redrawMap(true);
}

bool LNTreeOperations::addMonitor(LNElement* element)
{
    if (!element || isElementKind(element, ElementGroup))
        return false;
    // Read before the insert. Any element other than a group may take a monitor, but only a device
    // is passed to the dialog; any other element is passed as null.
    const int index = nodeIndexOf(element);
    LNDevice* device = isElementKind(element, ElementDevice) ? static_cast<LNDevice*>(element) : nullptr;
    LNElementDialogs::NewMonitor made = dialogs().newMonitor(device);
    if (!made.monitor)
        return false;
    if (treeInterface_->insertMonitor(std::move(made.monitor), treeInterface_->find(element), made.checkOnCreation)
            .empty())
        return false;
    // Refills the list for the element's node, so the new monitor shows.
    if (treePresenter_ && index >= 0)
        treePresenter_->showMonitors(index);
    return true;
}

void LNTreeOperations::removeMonitor(LNMonitor* monitor, int row, bool removeRow)
{
    if (!monitor)
        return;
    // With removeRow false the list row stays; row -1 lets the tree presenter use the list's
    // current row.
    treeInterface_->removeMonitor(monitor, ElementDevice);
    if (removeRow && treePresenter_)
        treePresenter_->removeListRow(row);
}

void LNTreeOperations::removeMonitors(const std::vector<std::pair<LNMonitor*, int>>& rows)
{
    // Null entries are skipped both for the model and for the rows.
    std::vector<LNMonitor*> monitors;
    for (const auto& [monitor, row] : rows)
        if (monitor)
            monitors.push_back(monitor);
    if (monitors.empty())
        return;
    treeInterface_->removeMonitors(monitors, ElementDevice);
    if (!treePresenter_)
        return;
    // Highest row first: the rows below a removed one move up.
    std::vector<int> gone;
    for (const auto& [monitor, row] : rows)
        if (monitor)
            gone.push_back(row);
    // For example, rows 2 and 5 are removed as 5, then 2, so removing row 2 cannot move the row
    // that was at 5.
    std::sort(gone.rbegin(), gone.rend());
    for (const int row : gone)
        treePresenter_->removeListRow(row);
}

void LNTreeOperations::tellEdited() const
{
    if (elementEdited_)
        elementEdited_();
}

bool LNTreeOperations::monitorProperties(LNMonitor* monitor, int row, const std::function<void()>& applied)
{
    if (!monitor)
        return false;
    // The list row is refilled only on accept, and fillListItem ignores a negative row; an Apply
    // alone still runs the edited callback.
    const LNElementDialogs::MonitorEdit edit = dialogs().editMonitor(monitor, applied);
    if (edit.accepted && treePresenter_)
        treePresenter_->fillListItem(row, monitor);
    if (edit.accepted || edit.applied)
        tellEdited();
    return edit.applied;
}
