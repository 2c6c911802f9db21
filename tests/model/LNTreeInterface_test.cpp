#include "model/LNTreeInterface.h"

#include "FakeEngine.h"
#include "common/LCLanguage.h"
#include "common/LCOptions.h"
#include "model/LNDevice.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"
#include "model/LNNode.h"
#include "TempDir.h"
#include "support/TestAction.h"

#include <ace/Thread_Manager.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using It = LNTreeInterface::iterator;

// Elements that write their freeing into the engine's record of events.
struct TrackedMonitor : LNMonitor
{
    TrackedMonitor(FakeEngine& e, LNDevice* d, const std::string& name) : LNMonitor(0, d, name, MonitorTcp, 60), engine(e) {}
    ~TrackedMonitor() override { engine.note("freed " + std::to_string(id())); }
    FakeEngine& engine;
};

struct TrackedDevice : LNDevice
{
    TrackedDevice(FakeEngine& e, const std::string& name) : LNDevice(0, nullptr, name, "10.0.0.1"), engine(e) {}
    ~TrackedDevice() override { engine.note("freed " + std::to_string(id())); }
    FakeEngine& engine;
};

struct Facade : ::testing::Test
{
    Facade() : options(dir.path()), language(options)
    {
        options.setInt("map_width", 800);
        options.setInt("map_height", 600);
    }

    // Made before the facade and freed after it: tracked elements report
    // their freeing to it.
    FakeEngine& makeEngine(FakeEngine::Completion c = FakeEngine::Completion::Immediate)
    {
        fake = std::make_unique<FakeEngine>(c);
        return *fake;
    }
    LNTreeInterface& make(LNEngineFront* engine)
    {
        facade = std::make_unique<LNTreeInterface>(engine, &options, &language);
        facade->createRoots();
        return *facade;
    }
    It root() { return facade->findById(1); }
    LNGroup* group(const std::string& name, It parent)
    {
        auto* g = new LNGroup(0, name);
        EXPECT_FALSE(facade->insertGroup(std::unique_ptr<LNGroup>(g), parent).empty());
        return g;
    }
    LNDevice* device(const std::string& name, It parent, const std::string& ip = "10.0.0.1")
    {
        auto* d = new LNDevice(0, nullptr, name, ip);
        facade->insertDevice(std::unique_ptr<LNDevice>(d), parent);
        return d;
    }
    LNMonitor* monitor(LNElement* parent, int runState = RunStopped)
    {
        auto* m = new LNMonitor(0, parent->kind() == ElementGroup ? nullptr : static_cast<LNDevice*>(parent), "m", MonitorTcp, 60);
        m->setRunState(runState);
        facade->insertMonitor(std::unique_ptr<LNMonitor>(m), facade->find(parent), false);
        return m;
    }

    TempDir dir;
    LCOptions options;
    LCLanguage language;
    std::unique_ptr<FakeEngine> fake;
    std::unique_ptr<LNTreeInterface> facade;
};

std::size_t indexOf(const std::vector<std::string>& events, const std::string& e)
{
    return static_cast<std::size_t>(std::find(events.begin(), events.end(), e) - events.begin());
}

} // namespace

TEST_F(Facade, CreateRootsOnce)
{
    options.setString("current_dir", dir.slashed());
    std::filesystem::create_directory(dir.file("languages"));
    dir.write("languages/english.ini", "\xEF\xBB\xBF[Messages]\r\nMainMyNetworkPlace=My network\r\n"
                                       "MainGreenMonitors=Green\r\nMainRedMonitors=Red\r\n");
    language.loadLanguage("english");
    LNTreeInterface& f = make(nullptr);
    std::vector<std::tuple<int, int, std::string>> roots;
    for (It it = f.tree()->begin(); it != f.tree()->end(); ++it)
        roots.emplace_back((*it)->id(), static_cast<LNGroup*>(*it)->groupType(), static_cast<LNGroup*>(*it)->name());
    EXPECT_EQ(roots, (std::vector<std::tuple<int, int, std::string>>{
                         {1, 0, "My network"}, {2, 3, "Green"}, {3, 3, "Red"}, {4, 3, "Black monitors"}}));
    EXPECT_EQ(f.tree()->idCounter, 4);
    f.createRoots();
    EXPECT_EQ(f.tree()->size(), 4u);
    EXPECT_EQ(f.depthOf(1), 0);
    EXPECT_EQ(f.depthOf(99), 0);
}

TEST_F(Facade, PlaceOnMap)
{
    LNTreeInterface& f = make(nullptr);
    // A map node in the first cell does not hold devices back.
    f.insertNode(0, 14, 4, root());
    LNDevice* d1 = device("a", root());
    LNDevice* d2 = device("b", root());
    EXPECT_EQ(std::pair(d1->xpos(), d1->ypos()), std::pair(14, 4));
    EXPECT_EQ(std::pair(d2->xpos(), d2->ypos()), std::pair(94, 4));

    options.setInt("map_width", 50);
    LNDevice* d3 = device("c", root());
    EXPECT_EQ(std::pair(d3->xpos(), d3->ypos()), std::pair(34, 24));

    // An element with its own id keeps it and its place; the counter still rises.
    const int counter = f.tree()->idCounter;
    auto* kept = new LNDevice(50, nullptr, "k", "");
    kept->setPosition(200, 300);
    f.insertDevice(std::unique_ptr<LNDevice>(kept), root());
    EXPECT_EQ(kept->id(), 50);
    EXPECT_EQ(std::pair(kept->xpos(), kept->ypos()), std::pair(200, 300));
    EXPECT_EQ(f.tree()->idCounter, counter + 1);
    EXPECT_EQ(f.deviceCount(), 4);
}

TEST_F(Facade, InsertionRulesFollowTheParent)
{
    LNTreeInterface& f = make(nullptr);
    LNGroup* a = group("A", root());
    EXPECT_TRUE(static_cast<LNGroup*>(*root())->hasSubgroups());
    LNGroup* devices = group("Devices", f.find(a));
    device("d", f.find(devices));
    EXPECT_EQ(devices->groupType(), GroupOfDevices);

    auto refused = std::make_unique<LNGroup>(0, "refused");
    EXPECT_TRUE(f.insertGroup(std::move(refused), f.find(devices)).empty());
    // Still the caller's, untouched.
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->id(), 0);

    LNGroup* direct = group("Direct", f.find(a));
    LNMonitor* m = monitor(direct);
    EXPECT_EQ(direct->groupType(), GroupOfMonitors);
    EXPECT_EQ(m->ipAddress(), "");
    EXPECT_EQ(f.monitorCount(), 1);

    It node = f.insertNode(0, 5, 6, It());
    EXPECT_EQ(f.idAt(node), f.tree()->idCounter);
    EXPECT_EQ(f.parentOf(*node), *root());
}

TEST_F(Facade, LookupsAndTexts)
{
    LNTreeInterface& f = make(nullptr);
    LNGroup* a = group("Office", root());
    LNGroup* b = group("Floor 2", f.find(a));
    auto* unnamed = new LNGroup(0, "");
    f.insertGroup(std::unique_ptr<LNGroup>(unnamed), f.find(a));
    LNDevice* d = device("printer", f.find(b), "10.1.2.3");
    monitor(d);

    EXPECT_EQ(f.groupPath(b), "\\ Office\\ Floor 2");
    EXPECT_EQ(f.groupPath(static_cast<LNGroup*>(*root())), "");
    EXPECT_EQ(f.elementPathText(d), "Floor 2 \\ printer (10.1.2.3)");
    EXPECT_EQ(f.elementPathText(a), "Office");
    EXPECT_FALSE(f.isGroupNameUsed(""));
    EXPECT_TRUE(f.isGroupNameUsed("Office"));
    EXPECT_FALSE(f.isGroupNameUsed("office"));
    EXPECT_EQ(f.findDeviceByIp("10.1.2.3"), d);
    EXPECT_FALSE(f.hasDeviceWithIp(""));
    EXPECT_FALSE(f.hasDeviceWithIp("10.1.2.4"));
    EXPECT_EQ(f.countMonitors(b, ColorAll), 0);  // monitors below its devices do not count
    EXPECT_EQ(f.countMonitors(d, ColorAll), 1);
    EXPECT_EQ(f.countMonitors(d, ColorRed), 0);
    EXPECT_EQ(f.depthOf(d->id()), 3);

    std::vector<LNElement*> kids;
    for (LNElement* e = f.firstChild(a); e; e = f.nextChild())
        kids.push_back(e);
    EXPECT_EQ(kids, (std::vector<LNElement*>{b, unnamed}));
    EXPECT_EQ(f.firstChild(d->parentGroup()), nullptr);
}

// The overlay a device shows is the worst colour among its own monitors.
TEST_F(Facade, DeviceOverlayIsTheWorstColourOfItsMonitors)
{
    struct Case
    {
        std::vector<int> colors;
        int overlay;  // 0 black, 1 red, 2 green, -1 none
    };
    const Case table[] = {
        {{}, -1},
        {{ColorGray}, -1},
        {{ColorGreen, ColorGray}, 2},
        {{ColorGreen, ColorRed}, 1},
        {{ColorRed, ColorBlack, ColorGreen}, 0},
    };
    LNTreeInterface& f = make(nullptr);
    // A group holds groups or devices, not both: one group for the table.
    LNGroup* devices = group("devices", root());
    LNGroup* g = group("g", root());
    for (const Case& c : table) {
        LNDevice* d = device("d", f.find(devices));
        for (int color : c.colors)
            monitor(d)->setColor(color);
        EXPECT_EQ(f.deviceOverlay(d), c.overlay) << c.colors.size();
    }
    // A group's monitors below its devices do not make it a device.
    monitor(device("below", f.find(g)))->setColor(ColorBlack);
    EXPECT_EQ(f.deviceOverlay(g), -1);
}

// Lookups by id come from the facade's index: it must follow every way the
// tree changes, and agree with a walk over the tree after each.
TEST_F(Facade, LookupByIdFollowsInsertionsRemovalsAndReset)
{
    LNTreeInterface& f = make(nullptr);
    const auto walked = [&f](int id) -> LNElement* {
        for (It it = f.tree()->begin(); it != f.tree()->end(); ++it)
            if ((*it)->id() == id)
                return *it;
        return nullptr;
    };
    const auto agrees = [&](int highest) {
        for (int id = 0; id <= highest; ++id) {
            SCOPED_TRACE(id);
            EXPECT_EQ(f.elementById(id), walked(id));
            const It at = f.findById(id);
            EXPECT_EQ(at == f.tree()->end() ? nullptr : *at, walked(id));
        }
    };

    LNGroup* office = group("Office", root());
    LNGroup* direct = group("Direct", root());
    LNDevice* d = device("printer", f.find(office));
    LNMonitor* underDevice = monitor(d);
    LNMonitor* underGroup = monitor(direct);
    const It node = f.insertNode(0, 5, 6, It());
    for (LNElement* e : std::vector<LNElement*>{office, direct, d, underDevice, underGroup, *node})
        EXPECT_EQ(f.elementById(e->id()), e);
    agrees(f.tree()->idCounter + 1);

    const int deviceId = d->id();
    const int monitorId = underDevice->id();
    ASSERT_TRUE(f.removeGroup(office));
    EXPECT_EQ(f.elementById(deviceId), nullptr);
    EXPECT_EQ(f.elementById(monitorId), nullptr);
    EXPECT_EQ(f.findById(monitorId), f.tree()->end());
    f.removeMonitor(underGroup, ElementMonitor);
    agrees(f.tree()->idCounter + 1);

    // A project file that gives two elements one id: the first in pre-order
    // is found, as a walk finds it, and the second after the first has gone.
    auto* first = new LNDevice(40, nullptr, "first", "");
    auto* second = new LNDevice(40, nullptr, "second", "");
    LNGroup* later = group("Later", root());
    f.insertDevice(std::unique_ptr<LNDevice>(second), f.find(later));
    f.insertDevice(std::unique_ptr<LNDevice>(first), f.find(direct));
    EXPECT_EQ(f.elementById(40), first);
    f.removeDevice(first);
    EXPECT_EQ(f.elementById(40), second);

    f.resetTree();
    EXPECT_EQ(f.elementById(1), nullptr);
    f.createRoots();
    EXPECT_EQ(f.elementById(1), *f.tree()->begin());
    agrees(8);
}

TEST_F(Facade, UpdateIdCounterAfterLoading)
{
    LNTreeInterface& f = make(nullptr);
    for (int id : {5, 17, 9})
        f.insertDevice(std::make_unique<LNDevice>(id, nullptr, "", ""), root());
    f.updateIdCounter();
    EXPECT_EQ(f.tree()->idCounter, 17);
    EXPECT_EQ(device("next", root())->id(), 18);
}

TEST_F(Facade, RemovalsThatAreRefused)
{
    FakeEngine& engine = makeEngine();
    LNTreeInterface& f = make(&engine);
    EXPECT_FALSE(f.removeGroup(static_cast<LNGroup*>(*root())));
    LNGroup* direct = group("Direct", root());
    LNMonitor* m = monitor(direct, RunScheduled);
    EXPECT_FALSE(f.removeGroup(direct));
    EXPECT_FALSE(f.removeGroup(nullptr));
    EXPECT_FALSE(f.removeDevice(nullptr));
    EXPECT_FALSE(f.removeChildren(f.find(m)));
    EXPECT_EQ(f.tree()->size(), 6u);
    EXPECT_TRUE(engine.requests("remove").empty());
}

TEST_F(Facade, RemovingAStoppedMonitorQueuesNothing)
{
    FakeEngine& engine = makeEngine();
    LNTreeInterface& f = make(&engine);
    LNDevice* d = device("d", root());
    LNMonitor* m = monitor(d);
    f.removeMonitor(m, ElementMonitor);
    EXPECT_TRUE(engine.requests("remove").empty());
    EXPECT_EQ(f.monitorCount(), 0);
    EXPECT_EQ(f.countMonitors(d, ColorAll), 0);
}

TEST_F(Facade, RemovingAGroupOfDevicesTakesTheirMonitorsOutOfTheEngine)
{
    FakeEngine& engine = makeEngine();
    LNTreeInterface& f = make(&engine);
    LNGroup* g = group("G", root());
    LNDevice* d1 = device("d1", f.find(g));
    LNDevice* d2 = device("d2", f.find(g));
    const int running = monitor(d1, RunScheduled)->id();
    monitor(d1);
    const int paused = monitor(d2, RunPaused)->id();
    f.insertNode(0, 1, 1, f.find(g));

    EXPECT_TRUE(f.removeGroup(g));
    const auto removes = engine.requests("remove");
    ASSERT_EQ(removes.size(), 2u);
    EXPECT_EQ(removes[0].monitorId, running);
    EXPECT_EQ(removes[1].monitorId, paused);
    for (const auto& r : removes)
        EXPECT_EQ(r.reportKind, ElementGroup);
    EXPECT_EQ(f.tree()->size(), 4u);
    EXPECT_EQ(f.deviceCount(), 0);
    EXPECT_EQ(f.monitorCount(), 0);
}

TEST_F(Facade, StartAndStopAll)
{
    FakeEngine& engine = makeEngine();
    LNTreeInterface& f = make(&engine);
    LNDevice* d = device("d", root());
    LNMonitor* stored = monitor(d, RunScheduled);
    LNMonitor* idle = monitor(d);

    f.startPendingMonitors(false);
    auto adds = engine.requests("add");
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_EQ(adds[0].monitorId, stored->id());
    EXPECT_TRUE(adds[0].start);
    EXPECT_EQ(adds[0].batch, 1);

    f.startPendingMonitors(true);
    adds = engine.requests("add");
    ASSERT_EQ(adds.size(), 3u);
    EXPECT_EQ(adds[1].monitorId, stored->id());
    EXPECT_EQ(adds[2].monitorId, idle->id());
    EXPECT_EQ(adds[1].batch, 2) << "one request for both";
    EXPECT_EQ(adds[2].batch, 2);
    EXPECT_EQ(engine.bulkAdds(), 2);

    EXPECT_TRUE(f.stopAllMonitors());
    const auto removes = engine.requests("remove");
    ASSERT_EQ(removes.size(), 2u);
    for (const auto& r : removes)
        EXPECT_EQ(r.reportKind, ElementMonitor);
    EXPECT_EQ(f.countMonitors(d, ColorAll), 2);  // they stay in the tree
    EXPECT_EQ(idle->runState(), RunStopped);

    engine.clearRequests();
    f.startPendingMonitors(false);
    EXPECT_TRUE(engine.requests().empty()) << "nothing is stored as scheduled";
    EXPECT_EQ(engine.bulkAdds(), 2) << "no empty request";

    LNTreeInterface none(nullptr, &options, &language);
    EXPECT_FALSE(none.stopAllMonitors());
}

// Removing a device whose three monitors are running: the engine answers
// each remove only after 300 ms. Exactly three remove requests of kind 1 go
// out, and nothing (neither a monitor nor the device) is freed before the
// engine has released every monitor. ASan checks the engine's last reads.
TEST_F(Facade, RemoveDeviceWithRunningMonitorsWaitsForTheEngine)
{
    FakeEngine& engine = makeEngine(FakeEngine::Completion::Late);
    LNTreeInterface& f = make(&engine);
    auto* d = new TrackedDevice(engine, "server");
    f.insertDevice(std::unique_ptr<LNDevice>(d), root());
    std::vector<int> ids;
    std::vector<TestAction*> running;
    for (int i = 0; i < 3; ++i) {
        auto* m = new TrackedMonitor(engine, d, "m" + std::to_string(i));
        f.insertMonitor(std::unique_ptr<LNMonitor>(m), f.find(d), true);
        ids.push_back(m->id());
        // An action in the middle of a run when the removal comes.
        TestAction* a = TestAction::make(m, [](TestAction& self) { self.setResult(self.source().monitorName); });
        m->addAction(a);
        running.push_back(a);
    }
    const int deviceId = d->id();
    engine.drain();  // the engine has taken them in
    for (TestAction* a : running) {
        a->hold();
        a->fire();
        a->waitStarted();
    }

    EXPECT_TRUE(f.removeDevice(d));
    // The runs outlived their monitors; each action frees itself as it ends.
    for (TestAction* a : running)
        a->release();

    const auto removes = engine.requests("remove");
    ASSERT_EQ(removes.size(), 3u);
    for (const auto& r : removes)
        EXPECT_EQ(r.reportKind, ElementGroup);
    const std::vector<std::string> events = engine.events();
    std::size_t lastRelease = 0;
    for (int id : ids)
        lastRelease = std::max(lastRelease, indexOf(events, "released " + std::to_string(id)));
    ASSERT_LT(lastRelease, events.size());
    for (int id : ids) {
        const std::size_t freed = indexOf(events, "freed " + std::to_string(id));
        ASSERT_LT(freed, events.size());
        EXPECT_GT(freed, lastRelease);
    }
    EXPECT_GT(indexOf(events, "freed " + std::to_string(deviceId)), lastRelease);
    EXPECT_LT(indexOf(events, "freed " + std::to_string(deviceId)), events.size());
    EXPECT_EQ(f.parkedCount(), 0);
    EXPECT_EQ(f.deviceCount(), 0);
    ACE_Thread_Manager::instance()->wait();
}

// An add that the engine has not executed yet leaves the run state at 0;
// the removal must still ask the engine to let go before freeing.
TEST_F(Facade, RemoveMonitorWhoseAddIsStillQueued)
{
    FakeEngine& engine = makeEngine(FakeEngine::Completion::Never);
    LNTreeInterface& f = make(&engine);
    f.setRemoveWaitLimit(std::chrono::milliseconds(0));
    LNDevice* d = device("d", root());
    auto* m = new TrackedMonitor(engine, d, "fresh");
    f.insertMonitor(std::unique_ptr<LNMonitor>(m), f.find(d), true);
    const int id = m->id();
    ASSERT_EQ(m->runState(), RunStopped);

    f.removeMonitor(m, ElementMonitor);

    ASSERT_EQ(engine.requests("remove").size(), 1u);
    EXPECT_TRUE(f.find(m) == f.tree()->end());
    EXPECT_EQ(f.parkedCount(), 1);
    EXPECT_EQ(indexOf(engine.events(), "freed " + std::to_string(id)), engine.events().size());

    engine.completeAll();
    EXPECT_EQ(f.releaseParked(), 0);
    const auto events = engine.events();
    EXPECT_LT(indexOf(events, "released " + std::to_string(id)), indexOf(events, "freed " + std::to_string(id)));
    EXPECT_LT(indexOf(events, "freed " + std::to_string(id)), events.size());
}

// An engine that does not answer: the removed elements leave the tree at
// once but stay allocated until the engine lets go of every monitor.
TEST_F(Facade, EngineThatDoesNotAnswerKeepsRemovedElementsAlive)
{
    FakeEngine& engine = makeEngine(FakeEngine::Completion::Never);
    LNTreeInterface& f = make(&engine);
    f.setRemoveWaitLimit(std::chrono::milliseconds(0));
    auto* d = new TrackedDevice(engine, "d");
    f.insertDevice(std::unique_ptr<LNDevice>(d), root());
    const int deviceId = d->id();
    for (int i = 0; i < 2; ++i) {
        auto* m = new TrackedMonitor(engine, d, "m");
        f.insertMonitor(std::unique_ptr<LNMonitor>(m), f.find(d), false);
        m->setRunState(RunScheduled);
    }

    EXPECT_TRUE(f.removeDevice(d));
    EXPECT_EQ(f.tree()->size(), 4u);
    EXPECT_EQ(f.parkedCount(), 1);
    EXPECT_TRUE(engine.events().empty());
    EXPECT_EQ(f.releaseParked(), 1);  // still nothing back from the engine

    engine.completeAll();
    EXPECT_EQ(f.releaseParked(), 0);
    const auto events = engine.events();
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[4], "freed " + std::to_string(deviceId));
}

// A new project while the engine has not confirmed that it stopped every
// monitor: the old tree is kept whole until it has.
TEST_F(Facade, ResetTreeKeepsMonitorsTheEngineStillHolds)
{
    FakeEngine& engine = makeEngine(FakeEngine::Completion::Never);
    LNTreeInterface& f = make(&engine);
    f.setRemoveWaitLimit(std::chrono::milliseconds(0));
    auto* d = new TrackedDevice(engine, "d");
    f.insertDevice(std::unique_ptr<LNDevice>(d), root());
    auto* m = new TrackedMonitor(engine, d, "m");
    f.insertMonitor(std::unique_ptr<LNMonitor>(m), f.find(d), true);

    EXPECT_TRUE(f.stopAllMonitors());
    f.resetTree();
    f.createRoots();
    EXPECT_EQ(f.tree()->size(), 4u);
    EXPECT_EQ(f.parkedCount(), 1);
    EXPECT_TRUE(engine.events().empty());

    engine.completeAll();  // the add, then the remove
    EXPECT_EQ(f.releaseParked(), 0);
    EXPECT_EQ(engine.events().size(), 3u);
}

namespace {

struct TrackedGroup : LNGroup
{
    TrackedGroup(FakeEngine& e, const std::string& name) : LNGroup(0, name), engine(e) {}
    ~TrackedGroup() override { engine.note("freed " + std::to_string(id())); }
    FakeEngine& engine;
};

} // namespace

// A monitor whose removal the engine has not confirmed is parked while its
// check may still run, and that check writes its device's address or reads
// the device's path. Whatever command lets the device or its group go
// afterwards, neither is freed before the engine lets go of the monitor,
// and both are freed then.
TEST_F(Facade, AParkedMonitorKeepsItsDeviceAndGroupOnEveryRoute)
{
    struct Case
    {
        const char* name;
        std::function<void(Facade&, LNGroup*, LNDevice*)> route;
    };
    const Case cases[] = {
        {"device removed", [](Facade& t, LNGroup*, LNDevice* d) { EXPECT_TRUE(t.facade->removeDevice(d)); }},
        {"group removed", [](Facade& t, LNGroup* g, LNDevice*) { EXPECT_TRUE(t.facade->removeGroup(g)); }},
        {"group emptied", [](Facade& t, LNGroup* g, LNDevice*) { EXPECT_TRUE(t.facade->removeChildren(t.facade->find(g))); }},
        {"network emptied", [](Facade& t, LNGroup*, LNDevice*) { EXPECT_TRUE(t.facade->removeChildren(t.root())); }},
        {"tree replaced",
         [](Facade& t, LNGroup*, LNDevice*) {
             t.facade->resetTree();
             t.facade->createRoots();
         }},
        {"facade ended", [](Facade& t, LNGroup*, LNDevice*) { t.facade.reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeEngine& engine = makeEngine(FakeEngine::Completion::Never);
        LNTreeInterface& f = make(&engine);
        f.setRemoveWaitLimit(std::chrono::milliseconds(0));
        auto* g = new TrackedGroup(engine, "lab");
        ASSERT_FALSE(f.insertGroup(std::unique_ptr<LNGroup>(g), root()).empty());
        auto* d = new TrackedDevice(engine, "far");
        d->setParentGroup(g);
        ASSERT_FALSE(f.insertDevice(std::unique_ptr<LNDevice>(d), f.find(g)).empty());
        auto* checking = new TrackedMonitor(engine, d, "checking");
        f.insertMonitor(std::unique_ptr<LNMonitor>(checking), f.find(d), true);
        auto* idle = new TrackedMonitor(engine, d, "idle");
        f.insertMonitor(std::unique_ptr<LNMonitor>(idle), f.find(d), false);
        const std::string monitorFreed = "freed " + std::to_string(checking->id());
        const std::string idleFreed = "freed " + std::to_string(idle->id());
        const std::string deviceFreed = "freed " + std::to_string(d->id());
        const std::string groupFreed = "freed " + std::to_string(g->id());

        f.removeMonitor(checking, ElementMonitor);
        ASSERT_EQ(f.parkedCount(), 1);
        c.route(*this, g, d);
        std::vector<std::string> events = engine.events();
        EXPECT_EQ(indexOf(events, monitorFreed), events.size());
        EXPECT_EQ(indexOf(events, deviceFreed), events.size()) << "the device was freed while its monitor's check ran";
        EXPECT_EQ(indexOf(events, groupFreed), events.size()) << "the group was freed while its device's check ran";
        if (facade) {
            EXPECT_LT(indexOf(events, idleFreed), events.size()) << "what no check holds goes at once";
        }

        engine.completeAll();
        if (!facade)
            make(&engine);  // a later facade frees what an ended one kept
        EXPECT_EQ(facade->releaseParked(), 0);
        events = engine.events();
        EXPECT_LT(indexOf(events, monitorFreed), indexOf(events, deviceFreed));
        EXPECT_LT(indexOf(events, deviceFreed), events.size());
        facade.reset();
        events = engine.events();
        EXPECT_EQ(std::count(events.begin(), events.end(), groupFreed), 1);
        EXPECT_EQ(std::count(events.begin(), events.end(), deviceFreed), 1);
        fake.reset();
    }
}
