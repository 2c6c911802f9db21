// The map presenter's mouse gestures, grid and navigation.
#include "views/LNMapPresenter.h"

#include "model/LNDevice.h"
#include "model/LNElement.h"
#include "model/LNNode.h"
#include "model/LNTreeInterface.h"
#include "project/LNConnector.h"

#include <algorithm>
#include <cmath>

// Visits every non-null element of the whole model, not only the shown group; without a tree
// nothing is visited.
template <class F>
void LNMapPresenter::forEachElement(F&& f) const
{
    LNTree* tree = treeInterface_->tree();
    if (!tree)
        return;
    for (auto it = tree->begin(); it != tree->end(); ++it)
        if (*it)
            f(*it);
}

LNElement* LNMapPresenter::pickedElement() const
{
    return selectedId_ == 0 ? nullptr : treeInterface_->elementById(selectedId_);
}

// Clamped at 0; a delta of 2 gives a fresh split node its two halves at once.
void LNMapPresenter::countConnection(LNElement* element, int delta)
{
    if (!element || (element->kind() != ElementDevice && element->kind() != ElementNode))
        return;
    auto* device = static_cast<LNDevice*>(element);
    device->setCnnCount(std::max(0, device->cnnCount() + delta));
}

// A node at the point replaces the line by two halves through it; the line
// itself is left on the list for the caller to settle.
LNElement* LNMapPresenter::splitConnector(LNConnector* connector, int x, int y)
{
    // The node goes in at (x - 16, y - 16) so its centre, which beginLine takes as xpos + 16, lies
    // on the point; it belongs to the shown group.
    const LNTreeInterface::iterator at = treeInterface_->insertNode(0, x - 16, y - 16, treeInterface_->findById(shownGroupId_));
    // When the node cannot be inserted nothing is added and the caller keeps the line unsplit.
    if (at.empty() || at == treeInterface_->tree()->end())
        return nullptr;
    LNElement* node = *at;
    // Both halves are appended, so they are the last two entries of the list, which press relies
    // on.
    connectors_.append(std::make_unique<LNConnector>(connector->first(), node));
    connectors_.append(std::make_unique<LNConnector>(node, connector->second()));
    // The line's two ends keep their counts: each still has exactly one line to the node.
    countConnection(node, 2);
    return node;
}

void LNMapPresenter::deselectAllBut(int id)
{
    forEachElement([id](LNElement* e) {
        if (e->id() != id)
            e->setSelected(false);
    });
    // The count is reset whatever id is kept.
    multiSelectCount_ = 0;
}

void LNMapPresenter::pickConnector(int x, int y)
{
    // An element under the point takes precedence: no line is picked.
    if (elementAt(x, y) != 0)
        return;
    if (LNElement* selected = pickedElement()) {
        if (selected->kind() != ElementNode)
            selected->setSelected(false);
        selectedId_ = 0;
    }
    // Until endLine has set connectorsPresent_, no line is picked or hovered.
    if (!connectorsPresent_)
        return;
    for (LNConnector* c : connectors_) {
        // Only lines with both ends in the shown group can be hit; the first near one wins.
        if (!isShownChild(c->first()) || !isShownChild(c->second()))
            continue;
        const LNConnector::Point a = c->firstPoint();
        const LNConnector::Point b = c->secondPoint();
        if (nearSegment(x, y, a.x, a.y, b.x, b.y)) {
            c->setSelected(true);
            selectedConnector_ = c;
            // Only a left press arms connectorPressed_, which lets press or drag split the line.
            if (mouseButton_ == Qt::LeftButton)
                connectorPressed_ = true;
            break;
        }
    }
    pressedEmpty_ = false;
    redraw(false);
}

LNElement* LNMapPresenter::press(int x, int y, bool lineTool)
{
    // With middleButtonLines_ set the caller's lineTool flag means the opposite.
    if (middleButtonLines_)
        lineTool = !lineTool;
    // A single picked element is unflagged; within a rubber-band selection it stays flagged so a
    // press on one member can drag them all.
    if (LNElement* selected = pickedElement(); selected && multiSelectCount_ == 0)
        selected->setSelected(false);
    int hit = elementAt(x, y);

    // The original line is taken off the list into heldOriginal_ so endLine can restore it when no
    // line results; a held original blocks a second split in the same gesture.
    if (lineTool && connectorPressed_ && selectedConnector_ && !heldOriginal_) {
        if (LNElement* node = splitConnector(selectedConnector_, x, y)) {
            selectedConnector_->setSelected(false);
            heldOriginal_ = connectors_.takeOff(selectedConnector_);
            splitOriginal_ = heldOriginal_.get();
            // The halves are the list's last two entries, as splitConnector appended them.
            auto it = connectors_.end();
            splitHalves_[1] = *--it;
            splitHalves_[0] = *--it;
            selectedConnector_ = nullptr;
            // The new node becomes the hit, so the code below picks it like a pressed element.
            hit = node->id();
            node->setSelected(true);
        }
        connectorPressed_ = false;
    }

    if (hit != 0) {
        LNElement* element = treeInterface_->elementById(hit);
        pressedEmpty_ = false;
        // Pressing an element outside the current multi-selection drops that selection; pressing a
        // member keeps it.
        if (multiSelectCount_ != 0 && !element->selected())
            deselectAllBut(0);
        element->setSelected(true);
        selectedId_ = hit;
        lastX_ = x;
        lastY_ = y;
        paint();
        return element;
    }
    pressedEmpty_ = true;
    selectedId_ = 0;
    // An empty press without the line tool anchors the rubber band at the point, both corners
    // equal.
    if (!lineTool) {
        rubberBandActive_ = true;
        rubberBandRect_[0] = rubberBandRect_[2] = x;
        rubberBandRect_[1] = rubberBandRect_[3] = y;
    }
    lastX_ = x;
    lastY_ = y;
    return nullptr;
}

void LNMapPresenter::beginLine(int, int)
{
    // The line starts at the picked element's centre, not at the press point; with nothing picked
    // the start stays unchanged.
    if (const LNElement* selected = pickedElement()) {
        lineStart_[0] = selected->xpos() + 16;
        lineStart_[1] = selected->ypos() + 16;
    }
}

void LNMapPresenter::trackLine(int x, int y)
{
    // A line is tracked only from something pressed.
    if (pressedEmpty_)
        return;
    lineEnd_[0] = x;
    lineEnd_[1] = y;
    // A line under the pointer is the candidate for endLine to split, so the candidate is dropped
    // and sought again on every move.
    if (selectedConnector_) {
        selectedConnector_->setSelected(false);
        selectedConnector_ = nullptr;
    }
    if (elementAt(x, y) == 0) {
        lineShown_ = true;
        for (LNConnector* c : connectors_) {
            if (!isShownChild(c->first()) || !isShownChild(c->second()))
                continue;
            const LNConnector::Point a = c->firstPoint();
            const LNConnector::Point b = c->secondPoint();
            if (nearSegment(x, y, a.x, a.y, b.x, b.y)) {
                c->setSelected(true);
                selectedConnector_ = c;
                break;
            }
        }
    }
    paint();
}

void LNMapPresenter::drag(int x, int y)
{
    // Dragging a picked line splits it at the pointer and the new node is dragged from then on;
    // unlike press, the original line is removed outright.
    if (connectorPressed_ && selectedConnector_) {
        moved_ = true;
        lastX_ = x;
        lastY_ = y;
        if (LNElement* node = splitConnector(selectedConnector_, x, y)) {
            connectors_.remove(selectedConnector_);
            selectedConnector_ = nullptr;
            selectedId_ = node->id();
            node->setSelected(true);
        }
        connectorPressed_ = false;
        pressedEmpty_ = false;
    }
    if (pressedEmpty_)
        selectedId_ = 0;
    // Every selected element but monitors moves by the pointer's change since the last point.
    if (pickedElement()) {
        moved_ = true;
        const QSize size = mapSize();
        const int dx = x - lastX_;
        const int dy = y - lastY_;
        forEachElement([&](LNElement* e) {
            if (!e->selected() || e->kind() == ElementMonitor)
                return;
            int nx = e->xpos() + dx;
            int ny = e->ypos() + dy;
            // Each axis is checked on its own. Example: map 800 wide, so nx must be 18 to 750; at
            // xpos 740 with dx 20 the new 760 is refused and x stays 740 while y may still move.
            if (!(17 < nx && nx < size.width() - 49))
                nx = e->xpos();
            if (!(4 < ny && ny < size.height() - 86))
                ny = e->ypos();
            e->setPosition(nx, ny);
        });
        // The last point advances even when a move was refused, so refused distance is not made up
        // later.
        lastX_ = x;
        lastY_ = y;
    }
    paint();
}

void LNMapPresenter::rubberBand(int x, int y)
{
    // No rubber band once elements have been moved in this gesture.
    if (!rubberBandActive_ || moved_)
        return;
    rubberBandRect_[2] += x - lastX_;
    rubberBandRect_[3] += y - lastY_;
    lastX_ = x;
    lastY_ = y;
    const int left = std::min(rubberBandRect_[0], rubberBandRect_[2]);
    const int right = std::max(rubberBandRect_[0], rubberBandRect_[2]);
    const int top = std::min(rubberBandRect_[1], rubberBandRect_[3]);
    const int bottom = std::max(rubberBandRect_[1], rubberBandRect_[3]);
    for (LNElement* e : shownChildren()) {
        if (e->kind() == ElementMonitor)
            continue;
        // An element counts as inside when its point (xpos + 10, ypos + 10) lies in the half-open
        // rectangle.
        const int rx = e->xpos() + 10;
        const int ry = e->ypos() + 10;
        if (left <= rx && rx < right && top <= ry && ry < bottom) {
            e->setSelected(true);
            // The count rises on every move for each element inside; press and deselectAllBut only
            // test it against zero.
            ++multiSelectCount_;
        } else if (e->selected()) {
            e->setSelected(false);
            if (multiSelectCount_ > 0)
                --multiSelectCount_;
        }
    }
    pressedEmpty_ = false;
    paint();
}

void LNMapPresenter::hoverConnectors(int x, int y, bool rightHeld)
{
    if (!connectorsPresent_)
        return;
    // Only lines whose look changes are drawn again, and nothing at all
    // while the pointer moves over what it was over already.
    QRect changed;
    // Records the line's width and selection, runs the change, and adds the line's bounds to the
    // repaint area only if either differs afterwards.
    const auto look = [&](LNConnector* c, auto&& change) {
        const int width = c->penWidth();
        const bool selected = c->selected();
        change();
        if (c->penWidth() != width || c->selected() != selected)
            changed |= connectorBounds(c);
    };
    const auto dropSelected = [&] {
        LNConnector* was = selectedConnector_;
        selectedConnector_ = nullptr;
        look(was, [was] { was->setSelected(false); });
    };
    for (LNConnector* c : connectors_) {
        if (!isShownChild(c->first()) || !isShownChild(c->second()))
            continue;
        const LNConnector::Point a = c->firstPoint();
        const LNConnector::Point b = c->secondPoint();
        // A line away from the pointer goes back to width 1; with the right button held the
        // selected line is dropped.
        if (!nearSegment(x, y, a.x, a.y, b.x, b.y)) {
            look(c, [c] { c->setPenWidth(1); });
            if (rightHeld && selectedConnector_)
                dropSelected();
            continue;
        }
        if (!c->selected())
            look(c, [c] { c->setPenWidth(2); });
        if (rightHeld && !selectedConnector_) {
            look(c, [c] { c->setSelected(true); });
            selectedConnector_ = c;
        }
        // The loop stops at the first near line, so lines after it keep their current width.
        break;
    }
    paint(changed);
}

std::string LNMapPresenter::endLine(int x, int y)
{
    LNElement* selected = pickedElement();
    // With nothing picked nothing happens; the split state is left for endMouse to settle.
    if (!selected)
        return {};
    std::string refusal;
    int hit = elementAt(x, y);
    // A line under the end point, found by trackLine, is split and the new node becomes the
    // target.
    if (selectedConnector_) {
        if (LNElement* node = splitConnector(selectedConnector_, x, y)) {
            connectors_.remove(selectedConnector_);
            hit = node->id();
        }
        selectedConnector_ = nullptr;
    }
    LNElement* target = hit != 0 ? treeInterface_->elementById(hit) : nullptr;
    if (target && target != selected) {
        // Lines join only non-group elements; a group at either end gives the refusal text and no
        // line.
        if (selected->kind() != ElementGroup && target->kind() != ElementGroup) {
            connectors_.append(std::make_unique<LNConnector>(selected, target));
            countConnection(selected, 1);
            countConnection(target, 1);
        } else {
            refusal = kGroupLineRefused;
        }
        connectorsPresent_ = true;
        lineShown_ = false;
        // A line ended on a target settles a split: the held original is deleted and the halves
        // stay.
        heldOriginal_.reset();
    } else {
        lineEnd_[0] = lineEnd_[1] = -1;
        // A split node left with fewer than 3 lines (only its halves) is undone: halves and node
        // go, and the original line returns unselected.
        if (heldOriginal_ && selected->kind() == ElementNode && static_cast<LNDevice*>(selected)->cnnCount() < 3) {
            connectors_.remove(splitHalves_[0]);
            connectors_.remove(splitHalves_[1]);
            // Cleared before the node is removed so pickedElement cannot return it afterwards.
            selectedId_ = 0;
            treeInterface_->removeNode(static_cast<LNNode*>(selected));
            heldOriginal_->setSelected(false);
            connectors_.append(std::move(heldOriginal_));
        }
        heldOriginal_.reset();
    }
    splitOriginal_ = nullptr;
    splitHalves_[0] = splitHalves_[1] = nullptr;
    paint();
    return refusal;
}

void LNMapPresenter::endMouse(bool rightPress)
{
    lineStart_[0] = lineStart_[1] = -1;
    lineEnd_[0] = lineEnd_[1] = -1;
    lineShown_ = false;
    // After a right press over empty map the selected line stays selected; any other press drops
    // it.
    if (rightPress) {
        if (!pressedEmpty_ && selectedConnector_) {
            selectedConnector_->setSelected(false);
            selectedConnector_ = nullptr;
        }
    } else {
        if (selectedConnector_) {
            selectedConnector_->setSelected(false);
            selectedConnector_ = nullptr;
        }
        if (pressedEmpty_) {
            deselectAllBut(0);
            selectedId_ = 0;
        }
        // A click without a move on an element leaves it selected alone, narrowing any
        // multi-selection.
        if (pickedElement() && !moved_)
            deselectAllBut(selectedId_);
    }
    // A split that no line ended keeps its halves: the line it replaced goes.
    heldOriginal_.reset();
    splitOriginal_ = nullptr;
    splitHalves_[0] = splitHalves_[1] = nullptr;
    connectorPressed_ = false;
    rubberBandActive_ = false;
    moved_ = false;
    paint();
}

// Turning snapping off only clears the flag: the grid stays shown and positions stay as they are.
void LNMapPresenter::alignToGrid(bool on)
{
    snapToGrid_ = on;
    if (!on)
        return;
    gridShown_ = true;
    const double step = gridStep_;
    forEachElement([step](LNElement* e) {
        if (e->kind() == ElementMonitor)
            return;
        // Positions snap to the nearest step past the offsets 14 and 4. Example: step 10, xpos 37:
        // (37 - 14) / 10 = 2.3 rounds to 2, giving 34; ypos 58: 5.4 rounds to 5, giving 54.
        const int x = static_cast<int>(std::nearbyint((e->xpos() - 14) / step) * step) + 14;
        const int y = static_cast<int>(std::nearbyint((e->ypos() - 4) / step) * step) + 4;
        e->setPosition(x, y);
    });
}

void LNMapPresenter::enterSelectedGroup()
{
    LNElement* selected = pickedElement();
    if (!selected || selected->kind() != ElementGroup)
        return;
    shownGroupId_ = selected->id();
    dropSelection();
    // Entered by Enter no release follows to repaint: the canvas would go on
    // showing the group above, and a click would hit what it hides.
    paint();
}

void LNMapPresenter::leaveGroup()
{
    // Both 0 and 1 mean the network root, above which there is nothing.
    if (shownGroupId_ == 1 || shownGroupId_ == 0)
        return;
    const LNElement* group = treeInterface_->elementById(shownGroupId_);
    const LNElement* parent = group ? treeInterface_->parentOf(group) : nullptr;
    // A shown group that has left the model returns the map to the network root.
    shownGroupId_ = parent ? parent->id() : 1;
    // What was picked in the group left behind is no longer on the map: the
    // commands must not act on it from the group now shown.
    dropSelection();
    paint();
}

void LNMapPresenter::dropSelection()
{
    // Every element of the model loses its flag, not only those in the shown group.
    deselectAllBut(0);
    selectedId_ = 0;
    if (selectedConnector_)
        selectedConnector_->setSelected(false);
    selectedConnector_ = nullptr;
}

LNElement* LNMapPresenter::elementAtId(int id) const
{
    return id == 0 ? nullptr : treeInterface_->elementById(id);
}
