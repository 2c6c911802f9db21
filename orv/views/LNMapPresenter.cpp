/*
 * Implements the map presenter's state side: emptying model and map together, finding the shown
 * group and the selected element through the tree facade, selecting and removing lines, and asking
 * the paint box to repaint. The selection is kept as an id, not a pointer, so each query looks the
 * element up again and yields null once it has left the model. Each device or map node carries a
 * count of lines ending at it; the two helpers below lower or raise it whenever a line leaves or
 * joins the list.
 */
#include "views/LNMapPresenter.h"

#include "model/LNDevice.h"
#include "model/LNGroup.h"
#include "model/LNTreeInterface.h"
#include "project/LNConnector.h"

#include <QWidget>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Lines end at devices and map nodes, both devices underneath.
void dropConnection(LNElement* end)
{
    // Only devices and map nodes carry a line count; dropping from 0 leaves 0, never a negative
    // count.
    if (isElementKind(end, ElementDevice) || isElementKind(end, ElementNode)) {
        auto* device = static_cast<LNDevice*>(end);
        device->setCnnCount(std::max(0, device->cnnCount() - 1));
    }
}

// Used when removeConnectorsOf joins a node's two neighbours; other kinds pass through unchanged.
void addConnection(LNElement* end)
{
    if (isElementKind(end, ElementDevice) || isElementKind(end, ElementNode)) {
        auto* device = static_cast<LNDevice*>(end);
        device->setCnnCount(device->cnnCount() + 1);
    }
}

} // namespace

LNMapPresenter::LNMapPresenter(LNTreeInterface* treeInterface, QWidget* paintBox)
    : treeInterface_(treeInterface), paintBox_(paintBox)
{
}

LNMapPresenter::~LNMapPresenter() = default;

void LNMapPresenter::reset()
{
    // Lines go first: their ends point into the tree that resetTree replaces.
    connectors_.deleteAll();
    connectorsPresent_ = false;
    treeInterface_->resetTree();
    treeInterface_->createRoots();
    shownGroupId_ = 1;
    selectedId_ = 0;
    selectedConnector_ = nullptr;
    // The split bookkeeping is cleared so no later gesture refers to lines just deleted.
    splitHalves_[0] = splitHalves_[1] = nullptr;
    splitOriginal_ = nullptr;
    paint();
}

void LNMapPresenter::setGridShown(bool value)
{
    gridShown_ = value;
    paint();
}

void LNMapPresenter::redraw(bool dropSelection)
{
    if (dropSelection)
        selectedId_ = 0;
    paint();
}

void LNMapPresenter::paint()
{
    // Without a paint box (benches, tests) painting does nothing.
    if (paintBox_)
        paintBox_->update();
}

void LNMapPresenter::paint(const QRect& area)
{
    // An empty area repaints nothing, e.g. when a hover changed no line's look.
    if (paintBox_ && !area.isEmpty())
        paintBox_->update(area);
}

LNElement* LNMapPresenter::shownGroup()
{
    // Before the first reset the id is 0; storing the root id makes later calls see the root too.
    if (shownGroupId_ == 0)
        shownGroupId_ = kNetworkRootId;
    LNElement* shown = treeInterface_->elementById(shownGroupId_);
    return shown ? shown : treeInterface_->elementById(kNetworkRootId);
}

std::string LNMapPresenter::pathText(const std::function<std::string(const std::string&)>& part)
{
    LNElement* shown = shownGroup();
    return isElementKind(shown, ElementGroup) ? treeInterface_->groupPath(static_cast<LNGroup*>(shown), part)
                                              : std::string();
}

void LNMapPresenter::showGroupOf(int elementId)
{
    LNElement* element = treeInterface_->elementById(elementId);
    if (!element)
        return;
    // A root element has no parent, so showing the network root itself keeps the root shown.
    LNElement* parent = treeInterface_->parentOf(element);
    shownGroupId_ = parent ? parent->id() : kNetworkRootId;
    if (elementId == kNetworkRootId) {
        selectedId_ = 0;
    } else {
        selectedId_ = elementId;
        // Every element of the whole tree is unflagged but this one, so a former multi-selection
        // does not survive.
        for (auto it = treeInterface_->tree()->begin(); it != treeInterface_->tree()->end(); ++it)
            (*it)->setSelected(*it == element);
    }
    paint();
}

LNElement* LNMapPresenter::selectedElement() const
{
    return selectedId_ != 0 ? treeInterface_->elementById(selectedId_) : nullptr;
}

bool LNMapPresenter::isGroupSelected() const
{
    return isElementKind(selectedElement(), ElementGroup);
}

bool LNMapPresenter::isDeviceSelected() const
{
    return isElementKind(selectedElement(), ElementDevice);
}

bool LNMapPresenter::isNodeSelected() const
{
    return isElementKind(selectedElement(), ElementNode);
}

void LNMapPresenter::selectConnector(LNConnector* connector)
{
    if (selectedConnector_)
        selectedConnector_->setSelected(false);
    // Only a line on the list can become selected; any other pointer leaves none selected.
    selectedConnector_ = connector && connectors_.contains(connector) ? connector : nullptr;
    if (selectedConnector_)
        selectedConnector_->setSelected(true);
    paint();
}

void LNMapPresenter::removeSelectedConnector()
{
    if (!selectedConnector_)
        return;
    // The ends are read before remove, after which the pointer must not be used again.
    dropConnection(selectedConnector_->first());
    dropConnection(selectedConnector_->second());
    connectors_.remove(selectedConnector_);
    selectedConnector_ = nullptr;
    paint();
}

void LNMapPresenter::removeConnectorsOf(LNElement* element)
{
    if (!element)
        return;
    // Decided before the loop, since the loop lowers the element's own count. Example: node N with
    // lines A–N and N–B has count 2, so after both lines go A and B are joined by a new line and
    // their counts return to what they were.
    const bool bridging = isElementKind(element, ElementNode) && static_cast<LNDevice*>(element)->cnnCount() == 2;
    std::vector<LNConnector*> ending;
    LNElement* neighbours[2] = {nullptr, nullptr};
    // Matching lines are collected here and removed only after the loop, so the list is not
    // changed while it is iterated.
    for (LNConnector* c : connectors_) {
        if (c->first() != element && c->second() != element)
            continue;
        LNElement* other = c->first() == element ? c->second() : c->first();
        dropConnection(other);
        dropConnection(element);
        neighbours[ending.empty() ? 0 : 1] = other;
        ending.push_back(c);
    }
    for (LNConnector* c : ending) {
        // Cleared before removal so the selection never points at a deleted line.
        if (c == selectedConnector_)
            selectedConnector_ = nullptr;
        connectors_.remove(c);
    }
    // The join needs both neighbours found on the list; with fewer matching lines no line is
    // added.
    if (bridging && neighbours[0] && neighbours[1]) {
        connectors_.append(std::make_unique<LNConnector>(neighbours[0], neighbours[1]));
        addConnection(neighbours[0]);
        addConnection(neighbours[1]);
    }
}
