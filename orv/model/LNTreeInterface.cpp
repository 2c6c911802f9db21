/*
 * Keeps the project's tree of groups, devices, map nodes and monitors, an id-to-node index for
 * look-ups, and the device and monitor counts, and frees an element only once the engine has let
 * go of the monitors that may reach it. Inserts take ids from the tree's counter and place new
 * elements on the map. Removals gather a subtree's elements, ask the engine to drop each monitor
 * it may hold, wait up to a deadline, then erase the nodes and either free the elements or park
 * them with their waiter. Every insert and remove first calls releaseParked, which frees the
 * batches whose waits have all been answered. stopAllMonitors does not wait: its outstanding
 * removals stay as unsettled entries that later removals, resetTree and retire pick up.
 */
#include "model/LNTreeInterface.h"

#include "common/LCLanguage.h"
#include "common/LCProjectDepth.h"
#include "common/LCOptions.h"
#include "model/LNDevice.h"
#include "model/LNEngineFront.h"
#include "model/LNFutureWaiter.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"
#include "model/LNNode.h"

#include <ace/Log_Msg.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// Map cells are 80 x 90 pixels; an element's icon sits 14 in and 4 down.
constexpr int kCellWidth = 80;
constexpr int kCellHeight = 90;

// A null element is none of the kinds, so the helpers take empty slots as they are.
bool isGroup(const LNElement* e) { return e && e->kind() == ElementGroup; }
bool isDevice(const LNElement* e) { return e && e->kind() == ElementDevice; }
bool isMonitor(const LNElement* e) { return e && e->kind() == ElementMonitor; }

// Map nodes are devices and are named as such; null and unknown kinds give "".
std::string elementName(const LNElement* e)
{
    if (!e)
        return {};
    switch (e->kind()) {
    case ElementGroup: return static_cast<const LNGroup*>(e)->name();
    case ElementDevice:
    case ElementNode: return static_cast<const LNDevice*>(e)->name();
    case ElementMonitor: return static_cast<const LNMonitor*>(e)->name();
    default: return {};
    }
}

// Monitors removed with their device or group name the device's group; a
// monitor placed directly under a group has no device to name one.
int kindOneWhenDevice(const LNMonitor* m)
{
    // The result becomes the report kind that removeSubtrees hands to remove_handler for this
    // monitor.
    return m->device() ? ElementGroup : 0;
}

} // namespace

// Null options or language fall back to their shared instances; without an engine nothing is
// added, started or removed through it, and stopAllMonitors returns false.
LNTreeInterface::LNTreeInterface(LNEngineFront* engine, const LCOptions* options, const LCLanguage* language)
    : tree_(std::make_unique<LNTree>()), engine_(engine), options_(options), language_(language)
{
}

LNTreeInterface::~LNTreeInterface()
{
    // What has settled is freed first; retire then parks this tree's monitors whose removal is
    // still outstanding, with the devices and groups they reach, and frees the rest.
    releaseParked();
    retire(std::move(tree_));
    if (!parked_.empty()) {
        // Freeing them could pull memory from under a check that still
        // runs; they go to the process's keeping, and a later facade frees
        // them if the engine lets go before the program ends.
        std::size_t count = 0;
        std::vector<Parked>& kept = orphans();
        for (Parked& p : parked_) {
            count += p.elements.size();
            kept.push_back(std::move(p));
        }
        parked_.clear();
        ACE_ERROR((LM_ERROR, ACE_TEXT("%T  Removal: %B elements kept: the engine never confirmed their removal\n"), count));
    }
}

std::vector<LNTreeInterface::Parked>& LNTreeInterface::orphans()
{
    // Never destroyed: a check left running at the program's end may still
    // reach these elements while static objects go.
    static auto* kept = new std::vector<Parked>();
    return *kept;
}

const LCOptions& LNTreeInterface::options() const
{
    // Null options_ means the shared LCOptions instance serves.
    return options_ ? *options_ : *LCOptions::instance();
}

const LCLanguage& LNTreeInterface::language() const
{
    return language_ ? *language_ : *LCLanguage::instance();
}

// The cursors and the index are cleared before the old tree is retired, so no look-up or walk
// reaches an element retire may free.
void LNTreeInterface::resetTree()
{
    releaseParked();
    std::unique_ptr<LNTree> old = std::move(tree_);
    tree_ = std::make_unique<LNTree>();
    cursor_ = iterator();
    childCursor_ = child_iterator();
    deviceCount_ = 0;
    monitorCount_ = 0;
    byId_.clear();
    duplicateIds_ = false;
    retire(std::move(old));
}

// Adds the new node to byId_; an empty iterator or a null slot passes through unindexed. When the
// id already maps to another node, duplicateIds_ goes up and the whole index is rebuilt, and stays
// up until resetTree.
LNTreeInterface::iterator LNTreeInterface::indexed(iterator at)
{
    if (at.empty() || !*at)
        return at;
    const auto [slot, added] = byId_.emplace((*at)->id(), at.node_);
    if (!added && slot->second != at.node_) {
        duplicateIds_ = true;
        reindex();
    }
    return at;
}

// emplace keeps the first node of each id in the tree's walk order: with two elements of id 5,
// byId_ names the one met first.
void LNTreeInterface::reindex()
{
    byId_.clear();
    for (iterator it = tree_->begin(); it != tree_->end(); ++it)
        if (*it)
            byId_.emplace((*it)->id(), it.node_);
}

void LNTreeInterface::retire(std::unique_ptr<LNTree> tree)
{
    if (!tree)
        return;
    // Out of the tree first, so its destructor frees nothing.
    std::vector<LNElement*> elements;
    for (iterator it = tree->begin(); it != tree->end(); ++it) {
        LNElement*& e = *it;
        if (e) {
            elements.push_back(e);
            e = nullptr;
        }
    }
    tree.reset();
    // Monitors with an unsettled remove are taken out of the list and parked in one batch that
    // watches their futures; unsettled_ is empty afterwards either way.
    if (!unsettled_.empty()) {
        // After a stop of the whole project every monitor may be here:
        // each is found by a look-up, not a search of all the elements.
        std::unordered_map<const LNElement*, std::size_t> position;
        position.reserve(elements.size());
        for (std::size_t i = 0; i < elements.size(); ++i)
            position.emplace(elements[i], i);
        Parked p;
        p.waiter = std::make_unique<LNFutureWaiter>();
        for (const Unsettled& u : unsettled_) {
            const auto at = position.find(u.monitor);
            // A missing entry means the monitor is not in this tree; a null slot means an earlier
            // entry already took it.
            if (at == position.end() || elements[at->second] == nullptr)
                continue;
            p.waiter->watch(u.waiter->future(u.index));
            p.elements.push_back(elements[at->second]);
            elements[at->second] = nullptr;
        }
        unsettled_.clear();
        // The parked monitors' slots are nulled, so only the other elements reach dispose.
        elements.erase(std::remove(elements.begin(), elements.end(), nullptr), elements.end());
        if (!p.elements.empty())
            parked_.push_back(std::move(p));
    }
    // dispose moves any device or group a parked monitor still reaches into that batch and frees
    // the rest.
    dispose(std::move(elements), parked_);
}

void LNTreeInterface::createRoots()
{
    // Roots are made only on an empty tree; on a new tree they take ids 1 to 4, and insertNode
    // falls back to id 1.
    if (tree_->size() != 0)
        return;
    const struct { const char* key; int type; } roots[] = {
        {"MainMyNetworkPlace", GroupOfGroups},
        {"MainGreenMonitors", GroupColourView},
        {"MainRedMonitors", GroupColourView},
        {"MainBlackMonitors", GroupColourView},
    };
    for (const auto& r : roots) {
        auto* g = new LNGroup(++tree_->idCounter, language().getText(r.key));
        g->setGroupType(r.type);
        indexed(tree_->insert(iterator(), g));
    }
    // The roots are neither devices nor monitors, so the counts start at 0.
    deviceCount_ = 0;
    monitorCount_ = 0;
}

void LNTreeInterface::placeOnMap(iterator parent, LNElement* element, int kind)
{
    // Only an element still at (0,0) is placed; one with a position, such as one loaded from a
    // file, keeps it.
    if (!element || element->xpos() != 0 || element->ypos() != 0)
        return;
    const int width = options().getInt("map_width");
    const int height = options().getInt("map_height");
    const bool hasParent = !parent.empty() && parent != tree_->end();
    const auto cellFree = [&](int col, int row) {
        if (!hasParent)
            return true;
        const int cx = col * kCellWidth;
        const int cy = row * kCellHeight;
        for (child_iterator c = tree_->child_begin(parent); c != tree_->child_end(parent); ++c) {
            const LNElement* s = *c;
            // Siblings of another kind, and those with either coordinate 0, which counts as not
            // placed, never block a cell.
            if (!s || s == element || s->kind() != kind || s->xpos() == 0 || s->ypos() == 0)
                continue;
            const int x = s->xpos();
            const int y = s->ypos();
            // A sibling blocks the cells its 80 x 90 area overlaps: one at (14,4) covers cell
            // (0,0), since 0 < 80 and 0 < 90; cell (1,0) starts at x 80, and 80 < 80 fails, so the
            // element goes to (94,4).
            if (cx < x + 66 && x - 14 < cx + kCellWidth && cy < y + 86 && y - 4 < cy + kCellHeight)
                return false;
        }
        return true;
    };
    // The grid follows the map size: an 800-pixel width gives 10 columns, scanned row by row, left
    // to right.
    for (int row = 0; row < height / kCellHeight; ++row) {
        for (int col = 0; col < width / kCellWidth; ++col) {
            if (cellFree(col, row)) {
                element->setPosition(col * kCellWidth + 14, row * kCellHeight + 4);
                return;
            }
        }
    }
    // Reached when every cell is taken or the map is smaller than one cell.
    element->setPosition(34, 24);
}

LNTreeInterface::iterator LNTreeInterface::insertGroup(std::unique_ptr<LNGroup>&& group, iterator parent)
{
    releaseParked();
    if (!group || parent.empty() || parent == tree_->end())
        return iterator();
    LNElement* above = *parent;
    // A group goes only under a group of groups with room for another level.
    if (!isGroup(above) || static_cast<LNGroup*>(above)->groupType() != GroupOfGroups || !hasRoomBelow(parent))
        return iterator();
    static_cast<LNGroup*>(above)->setHasSubgroups(true);
    // The counter moves on with every insert, also when the element keeps an id it brings;
    // updateIdCounter can set it to the highest id in use.
    ++tree_->idCounter;
    // An id of 0 marks a new group: only then does it get the counter's id and a place on the map.
    if (group->id() == 0) {
        group->setId(tree_->idCounter);
        placeOnMap(parent, group.get(), ElementGroup);
    }
    return indexed(tree_->append_child(parent, group.release()));
}

LNTreeInterface::iterator LNTreeInterface::insertDevice(std::unique_ptr<LNDevice>&& device, iterator parent)
{
    releaseParked();
    // Any non-null element with room below may take a device.
    if (!device || parent.empty() || parent == tree_->end() || !*parent || !hasRoomBelow(parent))
        return iterator();
    // The root groups keep the kind they were made with: a device right
    // under "My Network" (a file may hold one) must not stop it taking groups.
    if (isGroup(*parent) && tree_->depth(parent) != 0)
        static_cast<LNGroup*>(*parent)->setGroupType(GroupOfDevices);
    ++tree_->idCounter;
    if (device->id() == 0) {
        device->setId(tree_->idCounter);
        placeOnMap(parent, device.get(), ElementDevice);
    }
    iterator at = indexed(tree_->append_child(parent, device.release()));
    // Counted only once it is in the tree, as removeSubtrees counts it down when it goes.
    ++deviceCount_;
    return at;
}

LNTreeInterface::iterator LNTreeInterface::insertNode(int id, int x, int y, iterator parent)
{
    releaseParked();
    // Without a parent the node goes under the element of id 1.
    if (parent.empty())
        parent = findById(1);
    if (parent.empty() || parent == tree_->end() || !*parent)
        return iterator();
    // A node that brings an id keeps it and leaves the counter alone; one with id 0 takes the next
    // id. Its position is set as given, without placeOnMap or a depth check.
    auto* node = new LNNode(id != 0 ? id : ++tree_->idCounter);
    node->setPosition(x, y);
    return indexed(tree_->append_child(parent, node));
}

LNTreeInterface::iterator LNTreeInterface::insertMonitor(std::unique_ptr<LNMonitor>&& owned, iterator parent, bool start)
{
    releaseParked();
    if (!owned || parent.empty() || parent == tree_->end() || !*parent)
        return iterator();
    // A group below the roots becomes a group of monitors; a root keeps its type.
    if (isGroup(*parent) && tree_->depth(parent) != 0)
        static_cast<LNGroup*>(*parent)->setGroupType(GroupOfMonitors);
    ++tree_->idCounter;
    LNMonitor* monitor = owned.release();
    if (monitor->id() == 0)
        monitor->setId(tree_->idCounter);
    iterator at = indexed(tree_->append_child(parent, monitor));
    ++monitorCount_;
    // Without start the monitor is not handed to the engine here.
    if (start)
        addToEngine(monitor, true);
    return at;
}

void LNTreeInterface::addToEngine(LNMonitor* monitor, bool start)
{
    // Without an engine the monitor is not marked as handed, so removals won't ask for it.
    if (!engine_ || !monitor)
        return;
    // The flag goes up before the request is queued, so a removal made in between still asks the
    // engine to drop the monitor.
    monitor->setHandedToEngine(true);
    engine_->add_handler(monitor, start);
}

bool LNTreeInterface::mayBeInEngine(const LNMonitor* monitor) const
{
    // The run state alone is not enough: an add request still in the queue
    // leaves it at 0 until the engine gets to it.
    return monitor->runState() != RunStopped || monitor->handedToEngine();
}

bool LNTreeInterface::canRemoveGroup(const LNGroup* group, iterator position) const
{
    // A root group (depth 0) is never removable, nor one whose children are busy by
    // hasBusyChildren.
    if (!group)
        return false;
    if (position.empty())
        position = find(group);
    // An iterator that does not hold this group, such as one found by an id another element
    // shares, is refused.
    if (position == tree_->end() || *position != group)
        return false;
    return tree_->depth(position) != 0 && !hasBusyChildren(group);
}

bool LNTreeInterface::removeGroup(LNGroup* group, iterator position)
{
    releaseParked();
    if (!group)
        return false;
    if (position.empty())
        position = find(group);
    if (!canRemoveGroup(group, position))
        return false;
    // Everything below goes, whatever the group's type: a subtree erased
    // without freeing its elements would leave monitors running unowned.
    removeSubtrees({position}, kindOneWhenDevice);
    return true;
}

// A device goes with its monitors without a busy check: removeSubtrees asks the engine to drop
// each monitor it may hold.
bool LNTreeInterface::removeDevice(LNDevice* device, iterator position)
{
    releaseParked();
    if (!device)
        return false;
    if (position.empty())
        position = find(device);
    if (position == tree_->end() || *position != device)
        return false;
    removeSubtrees({position}, kindOneWhenDevice);
    return true;
}

void LNTreeInterface::removeNode(LNNode* node, iterator position)
{
    releaseParked();
    if (!node)
        return;
    if (position.empty())
        position = find(node);
    if (position == tree_->end() || *position != node)
        return;
    removeSubtrees({position}, kindOneWhenDevice);
}

void LNTreeInterface::removeMonitor(LNMonitor* monitor, int reportKind, iterator position)
{
    releaseParked();
    if (!monitor)
        return;
    if (position.empty())
        position = find(monitor);
    if (position == tree_->end() || *position != monitor)
        return;
    // The caller's reportKind goes to the engine for this monitor instead of the device's.
    removeSubtrees({position}, [reportKind](const LNMonitor*) { return reportKind; });
}

void LNTreeInterface::removeMonitors(const std::vector<LNMonitor*>& monitors, int reportKind)
{
    releaseParked();
    std::vector<iterator> positions;
    for (LNMonitor* monitor : monitors) {
        if (!monitor)
            continue;
        const iterator position = find(monitor);
        // Monitors not in the tree, and one named twice, are skipped, so each subtree is walked
        // and erased once; all share one wait.
        if (position != tree_->end() && *position == monitor &&
            std::find(positions.begin(), positions.end(), position) == positions.end())
            positions.push_back(position);
    }
    if (!positions.empty())
        removeSubtrees(positions, [reportKind](const LNMonitor*) { return reportKind; });
}

bool LNTreeInterface::removeChildren(iterator position)
{
    releaseParked();
    if (position.empty() || position == tree_->end() || !*position)
        return false;
    LNElement* e = *position;
    std::vector<iterator> doomed;
    const auto take = [&](auto&& wanted) {
        for (child_iterator c = tree_->child_begin(position); c != tree_->child_end(position); ++c)
            if (*c && wanted(*c))
                doomed.push_back(iterator::fromChildIterator(c));
    };
    // A device loses its monitors; a group of groups its groups that are not busy and its map
    // nodes; a group of devices its devices and nodes. Any other group type removes nothing yet
    // still returns true.
    if (isDevice(e)) {
        take([](LNElement* c) { return isMonitor(c); });
    } else if (isGroup(e)) {
        const int type = static_cast<LNGroup*>(e)->groupType();
        if (type == GroupOfGroups) {
            take([this](LNElement* c) {
                return (isGroup(c) && !hasBusyChildren(static_cast<LNGroup*>(c))) || c->kind() == ElementNode;
            });
        } else if (type == GroupOfDevices) {
            take([](LNElement* c) { return isDevice(c) || c->kind() == ElementNode; });
        }
    } else {
        // Only devices and groups have children this removes.
        return false;
    }
    if (!doomed.empty())
        removeSubtrees(doomed, kindOneWhenDevice);
    return true;
}

void LNTreeInterface::removeSubtrees(const std::vector<iterator>& positions,
                                     const std::function<int(const LNMonitor*)>& reportKind)
{
    std::vector<LNElement*> elements;
    std::unordered_set<const LNMonitor*> removedMonitors;
    auto waiter = std::make_unique<LNFutureWaiter>();
    for (const iterator& position : positions) {
        // after is the node following the subtree in the walk, so the inner loop visits the
        // element and everything below it.
        iterator after = position;
        after.skip_children();
        ++after;
        for (iterator it = position; it != after; ++it) {
            LNElement* e = *it;
            if (!e)
                continue;
            elements.push_back(e);
            // The entry goes only when it points at this node, so another element sharing the id
            // keeps its entry.
            if (const auto slot = byId_.find(e->id()); slot != byId_.end() && slot->second == it.node_)
                byId_.erase(slot);
            if (isDevice(e))
                --deviceCount_;
            if (!isMonitor(e))
                continue;
            --monitorCount_;
            auto* m = static_cast<LNMonitor*>(e);
            // Removed monitors are remembered only when unsettled entries exist to match them.
            if (!unsettled_.empty())
                removedMonitors.insert(m);
            if (engine_ && mayBeInEngine(m))
                waiter->watch(engine_->remove_handler(m, reportKind(m)));
        }
    }
    // A remove still outstanding from stopAllMonitors counts too; one pass
    // over them, however many were removed.
    if (!removedMonitors.empty()) {
        // One pass keeps the other entries in order; each matching entry's future joins this
        // removal's waiter and the entry leaves unsettled_, so the batch frees nothing before that
        // earlier remove is answered.
        auto kept = unsettled_.begin();
        for (auto u = unsettled_.begin(); u != unsettled_.end(); ++u) {
            if (removedMonitors.count(u->monitor) != 0) {
                waiter->watch(u->waiter->future(u->index));
                continue;
            }
            if (kept != u)
                *kept = std::move(*u);
            ++kept;
        }
        unsettled_.erase(kept, unsettled_.end());
    }
    // No request means done at once; otherwise the wait lasts up to deadline().
    const bool done = waiter->size() == 0 || waiter->waitUntil(deadline());
    // The nodes are erased whether or not the engine answered: the tree, index and counts no
    // longer show them either way.
    for (const iterator& position : positions)
        tree_->erase(position);
    // With shared ids an erased node may have been the indexed one, so the index is rebuilt for
    // the others.
    if (duplicateIds_)
        reindex();
    cursor_ = iterator();
    childCursor_ = child_iterator();
    // A late batch is parked whole, devices and groups included, until every watched future is
    // set.
    if (done) {
        dispose(std::move(elements), parked_);
    } else {
        ACE_DEBUG((LM_NOTICE, ACE_TEXT("%T  Removal: the engine has not yet let go of the removed monitors; %B elements are kept until it does\n"),
                   elements.size()));
        parked_.push_back(Parked{std::move(waiter), std::move(elements)});
    }
}

void LNTreeInterface::freeElements(std::vector<LNElement*>& elements)
{
    // Monitors before the devices and groups they point at.
    for (int kind : {ElementMonitor, ElementNode, ElementDevice, ElementGroup}) {
        for (LNElement*& e : elements) {
            // Each freed slot is nulled, so the last loop deletes only kinds the list does not
            // name.
            if (e && e->kind() == kind) {
                delete e;
                e = nullptr;
            }
        }
    }
    for (LNElement*& e : elements) {
        delete e;  // a kind of element the list above does not know
        e = nullptr;
    }
    elements.clear();
}

void LNTreeInterface::dispose(std::vector<LNElement*> elements, std::vector<Parked>& batches)
{
    // What a parked monitor's check may reach: its device, and the device's
    // group (a removal's report names it).
    std::unordered_map<const LNElement*, std::size_t> holder;
    // holder maps each parked monitor's device, and that device's parent group, to the batch
    // index; emplace keeps the first batch for an element several batches reach.
    for (std::size_t b = 0; b < batches.size(); ++b) {
        for (const LNElement* e : batches[b].elements) {
            if (!isMonitor(e))
                continue;
            const LNDevice* device = static_cast<const LNMonitor*>(e)->device();
            if (!device)
                continue;
            holder.emplace(device, b);
            if (device->parentGroup())
                holder.emplace(device->parentGroup(), b);
        }
    }
    std::vector<LNElement*> freed;
    for (LNElement* e : elements) {
        if (!e)
            continue;
        // A held element joins its batch instead of being freed: removing a group whose device's
        // monitor waits in batch 0 puts the device and group in batch 0, freed when it settles.
        if (const auto h = holder.find(e); h != holder.end())
            batches[h->second].elements.push_back(e);
        else
            freed.push_back(e);
    }
    freeElements(freed);
}

void LNTreeInterface::releaseSettled(std::vector<Parked>& batches)
{
    std::vector<LNElement*> settled;
    for (auto p = batches.begin(); p != batches.end();) {
        // Only batches whose every future is set are released; the others keep their place.
        if (p->waiter->allSet()) {
            settled.insert(settled.end(), p->elements.begin(), p->elements.end());
            p = batches.erase(p);
        } else {
            ++p;
        }
    }
    // Together, so monitors go before the devices they point at; what
    // another batch still needs moves there.
    if (!settled.empty())
        dispose(std::move(settled), batches);
}

// Returns how many of this facade's batches are still parked; batches kept in orphans are not
// counted.
int LNTreeInterface::releaseParked()
{
    // One pass, keeping the order: a stop of a large project leaves a whole
    // project's monitors here, and erasing them one by one would cost the
    // square of their number.
    auto kept = unsettled_.begin();
    for (auto u = unsettled_.begin(); u != unsettled_.end(); ++u) {
        // An answered remove clears the monitor's handed flag and drops its entry, so a later
        // removal does not ask the engine again.
        if (u->waiter->isSet(u->index)) {
            u->monitor->setHandedToEngine(false);
            continue;
        }
        if (kept != u)
            *kept = std::move(*u);
        ++kept;
    }
    unsettled_.erase(kept, unsettled_.end());
    releaseSettled(parked_);
    // Batches left by an earlier facade are freed here too once they settle.
    releaseSettled(orphans());
    return static_cast<int>(parked_.size());
}

void LNTreeInterface::startPendingMonitors(bool all)
{
    if (!engine_)
        return;
    // One request for them all: a project of many thousand monitors would
    // otherwise take the engine's queue lock, and wake it, once per monitor.
    std::vector<LNMonitor*> due;
    for (iterator it = tree_->begin(); it != tree_->end(); ++it) {
        if (!isMonitor(*it))
            continue;
        auto* m = static_cast<LNMonitor*>(*it);
        // all picks every monitor; otherwise only scheduled ones are sent.
        if (all || m->runState() == RunScheduled) {
            // Each chosen monitor is set to stopped and marked handed before the one request, so
            // mayBeInEngine holds for it while the request waits in the queue.
            m->setRunState(RunStopped);
            m->setHandedToEngine(true);
            due.push_back(m);
        }
    }
    if (!due.empty())
        engine_->add_handlers(std::move(due), true);
}

bool LNTreeInterface::stopAllMonitors()
{
    if (!engine_)
        return false;
    releaseParked();
    auto waiter = std::make_shared<LNFutureWaiter>();
    std::vector<LNMonitor*> sent;
    for (iterator it = tree_->begin(); it != tree_->end(); ++it) {
        if (!isMonitor(*it))
            continue;
        auto* m = static_cast<LNMonitor*>(*it);
        if (mayBeInEngine(m)) {
            // Each watch adds one future, so the i-th future belongs to sent[i].
            waiter->watch(engine_->remove_handler(m, ElementMonitor));
            sent.push_back(m);
        }
    }
    // No wait: a check that never ends must not hold up a new project, and
    // what the engine still holds is parked with the tree when it goes.
    for (std::size_t i = 0; i < sent.size(); ++i) {
        // Removes already answered clear the flag now; the rest share the waiter through their
        // entries until releaseParked or a removal picks them up.
        if (waiter->isSet(i))
            sent[i]->setHandedToEngine(false);
        else
            unsettled_.push_back(Unsettled{sent[i], waiter, i});
    }
    return true;
}

int LNTreeInterface::idAt(iterator position) const
{
    // An empty, end or null position reads as id 0.
    if (position.empty() || position == tree_->end() || !*position)
        return 0;
    return (*position)->id();
}

bool LNTreeInterface::hasRoomBelow(iterator position) const
{
    // The root groups stand on level 0, as the file's document element does.
    return !position.empty() && position != tree_->end() && tree_->depth(position) < LCProjectDepth::kMaxLevels;
}

int LNTreeInterface::depthOf(int id) const
{
    const iterator at = findById(id);
    // An unknown id reads as depth 0, the same as a root.
    return at == tree_->end() ? 0 : tree_->depth(at);
}

LNTreeInterface::iterator LNTreeInterface::findById(int id) const
{
    const auto slot = byId_.find(id);
    // An unknown id gives end(), never an empty iterator.
    return slot == byId_.end() ? tree_->end() : iterator(slot->second);
}

LNElement* LNTreeInterface::elementById(int id) const
{
    const auto slot = byId_.find(id);
    return slot == byId_.end() ? nullptr : slot->second->data;
}

LNTreeInterface::iterator LNTreeInterface::find(const LNElement* element) const
{
    // Goes by id, so an element sharing its id with an indexed one maps to that node; callers
    // check that the position holds the element.
    return element ? findById(element->id()) : tree_->end();
}

LNElement* LNTreeInterface::parentOf(const LNElement* element) const
{
    const iterator at = find(element);
    if (at == tree_->end())
        return nullptr;
    // A root or an unknown element has no parent and gives null.
    const iterator up = tree_->parent(at);
    return up.empty() ? nullptr : *up;
}

LNTreeInterface::iterator LNTreeInterface::findGroupByName(const std::string& name) const
{
    // The first group by that name in the walk's order wins; each call walks the whole tree.
    for (iterator it = tree_->begin(); it != tree_->end(); ++it)
        if (isGroup(*it) && static_cast<LNGroup*>(*it)->name() == name)
            return it;
    return tree_->end();
}

bool LNTreeInterface::isGroupNameUsed(const std::string& name) const
{
    // An empty name never counts as used.
    return !name.empty() && findGroupByName(name) != tree_->end();
}

std::string LNTreeInterface::elementPathText(const LNElement* element, const PathPart& part) const
{
    const auto shown = [&part](const std::string& text) { return part ? part(text) : text; };
    if (isGroup(element))
        return shown(static_cast<const LNGroup*>(element)->name());
    if (isDevice(element)) {
        const auto* d = static_cast<const LNDevice*>(element);
        return shown(elementName(parentOf(element))) + " \\ " + shown(d->name()) + " (" + shown(d->ipAddress()) + ")";
    }
    return {};
}

std::string LNTreeInterface::groupPath(const LNGroup* group, const PathPart& part) const
{
    if (!group)
        return {};
    const LNElement* up = parentOf(group);
    if (!up)
        return {};
    const std::string above = isGroup(up) ? groupPath(static_cast<const LNGroup*>(up), part) : std::string();
    return above + "\\ " + (part ? part(group->name()) : group->name());
}

LNDevice* LNTreeInterface::findDeviceByIp(const std::string& ip) const
{
    // An empty address never matches; otherwise the first device in the walk whose text is equal.
    if (ip.empty())
        return nullptr;
    for (iterator it = tree_->begin(); it != tree_->end(); ++it)
        if (isDevice(*it) && static_cast<LNDevice*>(*it)->ipAddress() == ip)
            return static_cast<LNDevice*>(*it);
    return nullptr;
}

bool LNTreeInterface::hasDeviceWithIp(const std::string& ip) const
{
    return findDeviceByIp(ip) != nullptr;
}

int LNTreeInterface::countMonitors(const LNElement* element, int color) const
{
    const iterator at = find(element);
    if (at == tree_->end())
        return 0;
    int n = 0;
    // Only direct children count; ColorAll counts every monitor whatever its colour.
    for (child_iterator c = tree_->child_begin(at); c != tree_->child_end(at); ++c)
        if (isMonitor(*c) && (color == ColorAll || static_cast<LNMonitor*>(*c)->color() == color))
            ++n;
    return n;
}

int LNTreeInterface::deviceOverlay(const LNElement* device) const
{
    // The result is the index of the worst colour present: 0 black, 1 red, 2 green, -1 when the
    // device has none of these.
    const int worstFirst[] = {ColorBlack, ColorRed, ColorGreen};
    for (int overlay = 0; overlay < 3; ++overlay)
        if (countMonitors(device, worstFirst[overlay]) > 0)
            return overlay;
    return -1;
}

bool LNTreeInterface::hasBusyChildren(const LNGroup* group) const
{
    const iterator at = find(group);
    if (!group || at == tree_->end())
        return false;
    bool busy = false;
    // A group of groups is busy when a child group is, recursively; a group of monitors when any
    // direct monitor is not stopped.
    switch (group->groupType()) {
    case GroupOfGroups:
        for (child_iterator c = tree_->child_begin(at); c != tree_->child_end(at); ++c)
            if (isGroup(*c) && hasBusyChildren(static_cast<LNGroup*>(*c)))
                busy = true;
        return busy;
    case GroupOfMonitors:
        for (child_iterator c = tree_->child_begin(at); c != tree_->child_end(at); ++c)
            if (isMonitor(*c) && static_cast<LNMonitor*>(*c)->runState() != RunStopped)
                return true;
        return false;
    default:
        // A group of devices never counts as busy: removing it takes its
        // devices' monitors out of the engine first.
        return false;
    }
}

void LNTreeInterface::updateIdCounter()
{
    // Tracks the highest id in the tree, 0 when it is empty, so the next ++idCounter gives an id
    // no element has.
    int highest = 0;
    for (iterator it = tree_->begin(); it != tree_->end(); ++it)
        if (*it)
            highest = std::max(highest, (*it)->id());
    tree_->idCounter = highest;
}

LNElement* LNTreeInterface::firstChild(const LNElement* element)
{
    // Sets the cursors nextChild walks; resetTree and every removal clear them, so a walk does not
    // survive a change.
    cursor_ = find(element);
    if (cursor_ == tree_->end()) {
        childCursor_ = child_iterator();
        return nullptr;
    }
    childCursor_ = tree_->child_begin(cursor_);
    return childCursor_ == tree_->child_end(cursor_) ? nullptr : *childCursor_;
}

LNElement* LNTreeInterface::nextChild()
{
    // After firstChild found nothing, or after a removal or reset, this stays null.
    if (childCursor_.node_ == nullptr)
        return nullptr;
    ++childCursor_;
    return childCursor_.node_ ? *childCursor_ : nullptr;
}
