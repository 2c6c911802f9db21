// The one door through which the program changes the project tree: root
// groups, insertion and removal of groups, devices, map nodes and monitors
// (handing monitors to the engine and taking them back), counts, lookups and
// display texts. Owned by the main window; owns the tree and every element
// in it. GUI thread only, except hasDeviceWithIp/findDeviceByIp, which the
// discovery workers call while the tree does not change. No lock.
//
// Keeps an index from element id to tree node, updated by every insertion and
// removal here, so a lookup by id (each engine message makes one) costs no
// walk over the tree. The tree must therefore change only through this class.
//
// Removal never frees what an engine may still use: the remove requests of
// all monitors below a removed element are queued first and waited for
// together; when the engine has not answered within the wait limit, the
// removed elements leave the tree but stay allocated ("parked") until their
// futures are set, and are freed by a later releaseParked().
// A parked monitor's check may still run, and it touches its device (an
// ICMP check writes the address it looked up, a file check reads the
// device's path) and, through the device, its group. So every element the
// facade lets go, whichever command let it go (a removal, a new or opened
// project, the facade's end), passes dispose(): what a parked monitor still
// points at joins that monitor's batch instead of being freed.
#pragma once

#include "model/LNTree.h"

#include <ace/Future.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class LCLanguage;
class LCOptions;
class LNDevice;
class LNElement;
class LNEngineFront;
class LNFutureWaiter;
class LNGroup;
class LNMonitor;
class LNNode;

class LNTreeInterface
{
public:
    using iterator = LNTree::iterator;
    using child_iterator = LNTree::child_iterator;

    // The engine may be null. `options` and `language` default to the
    // process's objects (tests pass their own).
    explicit LNTreeInterface(LNEngineFront* engine, const LCOptions* options = nullptr, const LCLanguage* language = nullptr);
    // Deletes the tree and every element; queues nothing. Elements whose
    // removal the engine never confirmed, and what they point at, are kept
    // for the rest of the process (and logged); a later facade frees them
    // once the engine has let go.
    ~LNTreeInterface();
    LNTreeInterface(const LNTreeInterface&) = delete;
    LNTreeInterface& operator=(const LNTreeInterface&) = delete;

    LNTree* tree() const { return tree_.get(); }
    // A new empty tree in place of the current one, whose elements are
    // freed (or parked while the engine still holds some of its monitors).
    // Counts become 0; call createRoots() next.
    void resetTree();

    LNEngineFront* engine() const { return engine_; }
    // The main window hands over each new engine; not owned.
    void setEngine(LNEngineFront* engine) { engine_ = engine; }

    int deviceCount() const { return deviceCount_; }
    int monitorCount() const { return monitorCount_; }

    // The four root groups (ids 1 to 4: network root, then the green, red
    // and black views) into an empty tree; nothing when it is not empty.
    void createRoots();
    // The first free 80 x 90 map cell among the parent's children of the
    // same kind, for an element still at (0, 0).
    void placeOnMap(iterator parent, LNElement* element, int kind);

    // The insert functions take the element when they accept it (the
    // caller's pointer is then empty); a refusal returns the empty iterator
    // and leaves the element with the caller, whose pointer frees it.
    // Only below a group of type 0. Groups and devices go no deeper than
    // the project's limit (LCProjectDepth), so that every edit leaves a
    // project both programs load.
    iterator insertGroup(std::unique_ptr<LNGroup>&& group, iterator parent);
    // Refused for no parent.
    iterator insertDevice(std::unique_ptr<LNDevice>&& device, iterator parent);
    // A new map node (id 0: the next id) below the parent, or below the
    // network root for the empty position.
    iterator insertNode(int id, int x, int y, iterator parent);
    // With `start` and an engine, the monitor is handed to it at once.
    iterator insertMonitor(std::unique_ptr<LNMonitor>&& monitor, iterator parent, bool start);

    // False for no group, a root group, a group not in the tree, and while
    // something below the group is being monitored. Otherwise everything
    // below goes (monitors with report kind 1) and the group is freed.
    bool removeGroup(LNGroup* group, iterator position = iterator());
    // Whether removeGroup would take the group now.
    bool canRemoveGroup(const LNGroup* group, iterator position = iterator()) const;
    // False for no device or one not in the tree; otherwise its monitors
    // leave the engine with report kind 1 and it is freed with them.
    bool removeDevice(LNDevice* device, iterator position = iterator());
    void removeNode(LNNode* node, iterator position = iterator());
    // The monitor leaves the engine (when it may be there) with the report
    // kind, then the tree, and is freed.
    void removeMonitor(LNMonitor* monitor, int reportKind, iterator position = iterator());
    // As removeMonitor for each monitor (those not in the tree are passed
    // over), with one wait for the engine for them all: every removal is
    // asked before any is waited for.
    void removeMonitors(const std::vector<LNMonitor*>& monitors, int reportKind);
    // Removes what lies below a device (its monitors) or a group (its
    // groups or devices, and map nodes); false when the element there is
    // neither.
    bool removeChildren(iterator position);

    // Queues the engine's add request and notes that the engine may hold the
    // monitor from now on. The window's run command uses it too.
    void addToEngine(LNMonitor* monitor, bool start);
    // Hands to the engine, in one request, every monitor (all) or those
    // stored as scheduled.
    void startPendingMonitors(bool all);
    // Takes every monitor the engine may hold out of it (report kind 4)
    // without waiting: the monitors stay in the tree, and those the engine
    // has not let go yet are parked with the tree when it is dropped
    // (resetTree), so a new or opened project never waits for a check.
    // False without an engine.
    bool stopAllMonitors();

    int idAt(iterator position) const;
    // 0 for a root group and for an id not in the tree.
    int depthOf(int id) const;
    // A group or device may go below the position without passing the
    // nesting limit.
    bool hasRoomBelow(iterator position) const;
    // The first element in pre-order with the id, or end(); from the index.
    iterator findById(int id) const;
    // The same as a pointer; null for an id not in the tree.
    LNElement* elementById(int id) const;
    iterator find(const LNElement* element) const;
    // Null for a root group or an element not in the tree.
    LNElement* parentOf(const LNElement* element) const;
    iterator findGroupByName(const std::string& name) const;
    // False for the empty name.
    bool isGroupNameUsed(const std::string& name) const;
    // How a path shows each name and address in it (a view isolates and
    // cuts them); none: as they are.
    using PathPart = std::function<std::string(const std::string&)>;
    // A group's name; for a device "<parent> \ <name> (<ip>)"; else "".
    std::string elementPathText(const LNElement* element, const PathPart& part = {}) const;
    // "\ <group>" for each group from below the root down to this one.
    std::string groupPath(const LNGroup* group, const PathPart& part = {}) const;
    LNDevice* findDeviceByIp(const std::string& ip) const;
    bool hasDeviceWithIp(const std::string& ip) const;
    // Monitors among the element's direct children, of one colour or all (255).
    int countMonitors(const LNElement* element, int color) const;
    // The worst colour among a device's monitors as the overlay drawn on
    // it: 0 any black, 1 any red, 2 any green, -1 none of these.
    int deviceOverlay(const LNElement* device) const;
    bool hasBusyChildren(const LNGroup* group) const;
    // The counter becomes the largest id in the tree (0 when none is above 0).
    void updateIdCounter();

    // One walk over an element's children at a time; the tree must not
    // change during it.
    LNElement* firstChild(const LNElement* element);
    LNElement* nextChild();

    // How long a removal waits for the engine before it parks the elements.
    void setRemoveWaitLimit(std::chrono::milliseconds limit) { waitLimit_ = limit; }
    // Frees parked elements whose engine requests have all completed and
    // returns how many batches are still parked. Every changing operation
    // calls it; the window may call it on a timer as well.
    int releaseParked();
    int parkedCount() const { return static_cast<int>(parked_.size()); }

private:
    struct Parked
    {
        std::unique_ptr<LNFutureWaiter> waiter;
        std::vector<LNElement*> elements;
    };
    // A monitor left in the tree by stopAllMonitors whose remove request had
    // not completed when the wait ended.
    struct Unsettled
    {
        LNMonitor* monitor;
        std::shared_ptr<LNFutureWaiter> waiter;
        std::size_t index;
    };

    bool mayBeInEngine(const LNMonitor* monitor) const;
    // The index learns a node just put into the tree.
    iterator indexed(iterator at);
    // The index again from a walk; only where ids were found twice (a
    // hand-edited project file), so the first in pre-order wins as before.
    void reindex();
    // Removes the subtrees at the positions: remove requests for their
    // monitors (report kind per monitor), one wait, out of the tree, then
    // freed or parked.
    void removeSubtrees(const std::vector<iterator>& positions, const std::function<int(const LNMonitor*)>& reportKind);
    std::chrono::steady_clock::time_point deadline() const { return std::chrono::steady_clock::now() + waitLimit_; }
    static void freeElements(std::vector<LNElement*>& elements);
    // The one way out of the facade for elements: each is freed, unless a
    // monitor parked in one of `batches` may still reach it, in which case
    // it joins that monitor's batch and goes when the batch goes.
    static void dispose(std::vector<LNElement*> elements, std::vector<Parked>& batches);
    // Frees the batches whose engine requests have all completed.
    static void releaseSettled(std::vector<Parked>& batches);
    // Drops a whole tree: its unsettled monitors become a parked batch,
    // every element passes dispose().
    void retire(std::unique_ptr<LNTree> tree);
    // Batches of facades that ended before the engine let go of them; kept
    // for the rest of the process unless the engine lets go meanwhile.
    static std::vector<Parked>& orphans();
    const LCOptions& options() const;
    const LCLanguage& language() const;

    std::unique_ptr<LNTree> tree_;
    LNEngineFront* engine_;
    const LCOptions* options_;
    const LCLanguage* language_;
    int deviceCount_ = 0;
    int monitorCount_ = 0;
    iterator cursor_;
    child_iterator childCursor_;
    // The second that New, Open and Exit give the checks as well: the window
    // is held no longer, and what the engine still holds is parked.
    std::chrono::milliseconds waitLimit_{1000};
    std::vector<Parked> parked_;
    std::vector<Unsettled> unsettled_;
    std::unordered_map<int, LNTree::node*> byId_;
    // Some id was seen on two elements since the tree was made.
    bool duplicateIds_ = false;
};
