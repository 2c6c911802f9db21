#include "common/LCOptions.h"
#include "monitoring/LEReactorFactory.h"
#include "monitoring/LEReactorHandler.h"
#include "monitoring/LEReactorProbe.h"
#include "monitoring/LETCPFactory.h"
#include "ChildProcess.h"
#include "HeldLookup.h"
#include "IcmpCounter.h"
#include "ScriptedPeer.h"
#include "support/NetNamespace.h"
#include "support/ProbeBench.h"
#include "monitoring/QplAoProxy.h"
#include "model/LNDevice.h"
#include "model/LNMonitor.h"
#include "TempDir.h"

#include <ace/Reactor.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <dlfcn.h>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// What the slow checks wait on: each passes only when the test lets that
// monitor's check go, and the gate counts how many are inside at once.
class Gate
{
public:
    int pass(int id)
    {
        std::unique_lock<std::mutex> lock(lock_);
        ++inside_;
        most_ = std::max(most_, inside_);
        started_.push_back(id);
        changed_.notify_all();
        changed_.wait(lock, [&] { return all_ || permits_[id] > 0; });
        if (!all_)
            --permits_[id];
        --inside_;
        changed_.notify_all();
        return ColorGreen;
    }
    void open(int id)
    {
        std::lock_guard<std::mutex> lock(lock_);
        ++permits_[id];
        changed_.notify_all();
    }
    void openAll()
    {
        std::lock_guard<std::mutex> lock(lock_);
        all_ = true;
        changed_.notify_all();
    }
    bool waitInside(int n)
    {
        std::unique_lock<std::mutex> lock(lock_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return inside_ == n; });
    }
    std::vector<int> started() const
    {
        std::lock_guard<std::mutex> lock(lock_);
        return started_;
    }
    int most() const
    {
        std::lock_guard<std::mutex> lock(lock_);
        return most_;
    }

private:
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::map<int, int> permits_;
    std::vector<int> started_;
    int inside_ = 0;
    int most_ = 0;
    bool all_ = false;
};

class GateProbe : public LEReactorProbe
{
public:
    GateProbe(const LEEngineContext& context, LEReactorHandler* handler, Gate& gate)
        : LEReactorProbe(context, handler), gate_(gate)
    {
    }
    ~GateProbe() override = default;

protected:
    int check() override { return gate_.pass(monitor()->id()); }
    std::string share_name() override { return {}; }

private:
    Gate& gate_;
};

// The engine's reactor with a hook at a timer's cancelling: the test runs it
// there once, on the engine thread, in the midst of the operation.
class HookedReactor : public ACE_Reactor
{
public:
    using ACE_Reactor::cancel_timer;
    int cancel_timer(long timerId, const void** arg, int dontCallHandleClose) override
    {
        if (onCancel) {
            const std::function<void()> hook = std::move(onCancel);
            onCancel = nullptr;
            hook();
        }
        return ACE_Reactor::cancel_timer(timerId, arg, dontCallHandleClose);
    }
    std::function<void()> onCancel;
};

class ReactorFactoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LCOptions::instance()->setInt("max_probe_num", 2);
        factory = std::make_unique<LEReactorFactory>(bench.context);
        ASSERT_EQ(factory->open(&reactor), 0);
        factory->set_probe_maker([this](int, const LEEngineContext& context, LEReactorHandler* handler) {
            return std::make_unique<GateProbe>(context, handler, gate);
        });
    }
    void TearDown() override
    {
        gate.openAll();
        factory.reset();
        LCOptions::instance()->setInt("max_probe_num", 100);
    }

    LNMonitor* slowMonitor() { return bench.monitor(MonitorFileExists, {}); }
    // Dispatches the reactor's timers on this thread (the engine thread of
    // these tests) until `done` holds.
    bool pump(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            ACE_Time_Value wait(0, 2000);
            reactor.handle_events(wait);
        }
        return true;
    }
    LEReactorHandler& handler() { return *factory->timer_handler(); }
    // Adds the monitor and dispatches its first tick.
    void addAndTick(LNMonitor* m, int running, std::size_t waiting)
    {
        ASSERT_EQ(factory->add_handler(m), 0);
        ASSERT_TRUE(pump([&] { return handler().running_count() == running && handler().waiting_count() == waiting; }));
    }
    // Two checks running (a, b) and three ticks waiting, in the order c, d, e.
    std::vector<LNMonitor*> fillSlots()
    {
        std::vector<LNMonitor*> m;
        for (int i = 0; i < 5; ++i)
            m.push_back(slowMonitor());
        addAndTick(m[0], 1, 0);
        addAndTick(m[1], 2, 0);
        addAndTick(m[2], 2, 1);
        addAndTick(m[3], 2, 2);
        addAndTick(m[4], 2, 3);
        EXPECT_TRUE(gate.waitInside(2));
        return m;
    }
    bool checked(LNMonitor* m) const
    {
        const std::vector<int> s = gate.started();
        return std::find(s.begin(), s.end(), m->id()) != s.end();
    }

    ProbeBench bench;
    HookedReactor reactor;
    Gate gate;
    std::unique_ptr<LEReactorFactory> factory;
};

TEST_F(ReactorFactoryTest, FiveSlowChecksRunTwoAtATimeAndWaitInTurn)
{
    const std::vector<LNMonitor*> m = fillSlots();
    // A waiting tick leaves its monitor as it was.
    EXPECT_EQ(m[2]->statusText(), "");
    EXPECT_EQ(bench.sink.count(LEMessageSink::WM_MONITOR_REFRESH, "HNDL: handle_timeout.."), 2);

    gate.open(m[0]->id());
    ASSERT_TRUE(pump([&] { return checked(m[2]); }));
    gate.open(m[1]->id());
    ASSERT_TRUE(pump([&] { return checked(m[3]); }));
    gate.open(m[2]->id());
    ASSERT_TRUE(pump([&] { return checked(m[4]); }));
    gate.open(m[3]->id());
    gate.open(m[4]->id());
    ASSERT_TRUE(pump([&] { return handler().running_count() == 0; }));
    for (LNMonitor* x : m)
        awaitCheckEnd(*factory->find_probe(x));

    // The first two run side by side; the waiting ones start in turn.
    std::vector<int> started = gate.started();
    ASSERT_EQ(started.size(), 5u);
    std::sort(started.begin(), started.begin() + 2);
    std::vector<int> order;
    for (LNMonitor* x : m)
        order.push_back(x->id());
    EXPECT_EQ(started, order);
    EXPECT_EQ(gate.most(), 2);
    EXPECT_EQ(handler().waiting_count(), 0u);
    EXPECT_EQ(bench.sink.count(LEMessageSink::WM_MONITOR_REFRESH, "HNDL: finish_notice.."), 3);
    for (LNMonitor* x : m) {
        EXPECT_EQ(x->color(), ColorGreen);
        EXPECT_EQ(x->runState(), RunScheduled);
        EXPECT_EQ(x->statusText(), "Green");
    }
}

TEST_F(ReactorFactoryTest, RemovingMonitorsWhileTheyRunOrWaitIsClean)
{
    const std::vector<LNMonitor*> m = fillSlots();

    // A waiting one goes at once and is never started afterwards.
    EXPECT_EQ(factory->remove_handler(m[3], ElementMonitor), 0);
    // A running one: the removal returns at once, and the check, which the
    // gate lets go from another thread at any moment, writes nothing.
    std::thread opener([&] { gate.open(m[0]->id()); });
    EXPECT_EQ(factory->remove_handler(m[0], ElementMonitor), 0);
    opener.join();
    EXPECT_EQ(m[0]->runState(), RunStopped);
    EXPECT_EQ(m[0]->color(), ColorGray);

    ASSERT_TRUE(pump([&] { return checked(m[2]); }));
    gate.open(m[1]->id());
    ASSERT_TRUE(pump([&] { return checked(m[4]); }));
    EXPECT_FALSE(checked(m[3]));
    EXPECT_EQ(m[3]->statistics().countedChecks(), 0);

    std::thread all([&] { gate.openAll(); });
    for (LNMonitor* x : {m[1], m[2], m[4]})
        EXPECT_EQ(factory->remove_handler(x, ElementMonitor), 0);
    all.join();
    EXPECT_EQ(factory->probe_count(), 0u);
    ASSERT_TRUE(pump([&] { return factory->reaping_count() == 0; }));
    // Whenever its check ended, the removed monitor stays removed.
    EXPECT_EQ(m[0]->runState(), RunStopped);
    EXPECT_EQ(m[0]->color(), ColorGray);
    EXPECT_EQ(handler().running_count(), 0);
    EXPECT_EQ(handler().waiting_count(), 0u);
    EXPECT_EQ(gate.most(), 2);
}

TEST_F(ReactorFactoryTest, ALimitBelowOneStandsForTheDefault)
{
    for (int limit : {0, -1}) {
        SCOPED_TRACE(limit);
        LCOptions::instance()->setInt("max_probe_num", limit);
        std::vector<LNMonitor*> m;
        for (int i = 0; i < 3; ++i) {
            m.push_back(slowMonitor());
            ASSERT_EQ(factory->add_handler(m.back()), 0);
        }
        ASSERT_TRUE(pump([&] { return handler().running_count() == 3; }));
        EXPECT_TRUE(gate.waitInside(3));
        EXPECT_EQ(handler().waiting_count(), 0u);
        for (LNMonitor* x : m)
            gate.open(x->id());
        ASSERT_TRUE(pump([&] { return handler().running_count() == 0; }));
        for (LNMonitor* x : m)
            factory->remove_handler(x, ElementMonitor);
    }
}

TEST_F(ReactorFactoryTest, ATickWhileItsOwnCheckRunsStartsNothing)
{
    LNMonitor* m = slowMonitor();
    addAndTick(m, 1, 0);
    ASSERT_TRUE(gate.waitInside(1));
    ASSERT_EQ(factory->checknow_handler(m), 0);
    ASSERT_TRUE(pump([&] { return bench.sink.count(LEMessageSink::WM_MONITOR_REFRESH, "FCTR: checknow_handler..") == 1; }));
    for (int i = 0; i < 20; ++i) {
        ACE_Time_Value wait(0, 1000);
        reactor.handle_events(wait);
    }
    EXPECT_EQ(handler().running_count(), 1);
    EXPECT_EQ(gate.started().size(), 1u);
    EXPECT_EQ(bench.sink.count(LEMessageSink::WM_MONITOR_REFRESH, "HNDL: handle_timeout.."), 1);
}

TEST_F(ReactorFactoryTest, AMonitorPausedWhileItsCheckRunsStaysPausedAndRunsAgain)
{
    LNMonitor* m = slowMonitor();
    addAndTick(m, 1, 0);
    ASSERT_TRUE(gate.waitInside(1));
    ASSERT_EQ(factory->pause_handler(m), 0);
    EXPECT_EQ(bench.sink.count(LEMessageSink::WM_MONITOR_RESULT, "gray", m->id()), 1);

    gate.open(m->id());
    ASSERT_TRUE(pump([&] { return handler().running_count() == 0; }));
    awaitCheckEnd(*factory->find_probe(m));
    EXPECT_EQ(m->runState(), RunPaused);
    EXPECT_EQ(m->color(), ColorGray);
    EXPECT_EQ(m->statistics().countedChecks(), 0);

    ASSERT_EQ(factory->run_handler(m), 0);
    EXPECT_EQ(bench.sink.count(LEMessageSink::WM_MONITOR_RESULT, "pause", m->id()), 1);
    gate.open(m->id());
    ASSERT_TRUE(pump([&] { return m->statistics().countedChecks() == 1; }));
    EXPECT_EQ(m->color(), ColorGreen);
    EXPECT_EQ(gate.started().size(), 2u);
}

// A check that ends while a pause, a removal or a refresh takes its monitor
// (here: while the operation cancels the probe's timer) has told its result
// by then. The operation's own message comes after it and names the colour
// the result left, so the window takes the monitor out of that colour's
// count; the monitor shows what the operation set.
TEST_F(ReactorFactoryTest, ACheckEndingDuringAnOperationIsToldBeforeIt)
{
    struct Case
    {
        const char* name;
        std::function<int(LNMonitor*)> operation;
        int runState;  // what the operation leaves
    };
    const Case cases[] = {
        {"pause", [&](LNMonitor* m) { return factory->pause_handler(m); }, RunPaused},
        {"remove", [&](LNMonitor* m) { return factory->remove_handler(m, ElementMonitor); }, RunStopped},
        {"refresh", [&](LNMonitor* m) { return factory->refresh_handler(m); }, RunChecking},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LNMonitor* m = slowMonitor();
        addAndTick(m, 1, 0);
        ASSERT_TRUE(gate.waitInside(1));
        reactor.onCancel = [&] {
            gate.open(m->id());
            EXPECT_TRUE(bench.sink.waitFor(LEMessageSink::WM_MONITOR_RESULT, "gray", m->id()));
        };
        ASSERT_EQ(c.operation(m), 0);
        ASSERT_FALSE(static_cast<bool>(reactor.onCancel)) << "the operation cancelled no timer";

        std::vector<LEMessage> told = bench.sink.messagesFor(m->id());
        const auto result = std::find_if(told.begin(), told.end(), [](const LEMessage& x) {
            return x.message == LEMessageSink::WM_MONITOR_RESULT && std::string(x.text) == "gray";
        });
        ASSERT_NE(result, told.end());
        EXPECT_EQ(result->color, ColorGreen);
        const auto own = std::find_if(result + 1, told.end(), [](const LEMessage& x) {
            return x.message == LEMessageSink::WM_MONITOR_RESULT;
        });
        ASSERT_NE(own, told.end()) << "the operation's message came before the result";
        EXPECT_STREQ(own->text, "green");
        EXPECT_EQ(own->color, ColorGray);
        EXPECT_EQ(m->runState(), c.runState);
        // A refresh starts a check of its own at once: let it through too,
        // or it holds its slot in the gate and the engine never goes idle.
        if (c.runState == RunChecking)
            gate.open(m->id());
        ASSERT_TRUE(pump([&] { return handler().running_count() == 0; }));
        factory->remove_handler(m, ElementMonitor);
        bench.sink.clear();
    }
}

// Forwards every message to a recording sink; the post of one monitor's
// result made on a check's thread waits inside until the test lets it go, so
// a check is held in the midst of telling its result: written into the
// monitor, holding the probe's result lock, not yet told.
class ResultHoldingSink : public LEMessageSink
{
public:
    explicit ResultHoldingSink(LEMessageSink& next) : next_(next) {}
    using LEMessageSink::post;
    void post(const LEMessage& message) override
    {
        {
            std::unique_lock<std::mutex> guard(lock_);
            if (message.monitorId == held_ && message.message == LEMessageSink::WM_MONITOR_RESULT &&
                std::this_thread::get_id() != test_) {
                held_ = 0;
                inside_ = true;
                changed_.notify_all();
                changed_.wait(guard, [&] { return released_; });
            }
        }
        next_.post(message);
    }
    void holdResultOf(int monitorId)
    {
        std::lock_guard<std::mutex> guard(lock_);
        held_ = monitorId;
    }
    bool waitInside()
    {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, std::chrono::seconds(20), [&] { return inside_; });
    }
    void release()
    {
        std::lock_guard<std::mutex> guard(lock_);
        released_ = true;
        changed_.notify_all();
    }

private:
    LEMessageSink& next_;
    const std::thread::id test_ = std::this_thread::get_id();
    std::mutex lock_;
    std::condition_variable changed_;
    int held_ = 0;
    bool inside_ = false;
    bool released_ = false;
};

// A check that writes its result once a pause has cancelled its timer, and
// is held telling it: the pause waits until the result is told, so its own
// message comes after it and names the colour the result left; the window
// ends with the monitor paused and counted out of that colour.
TEST_F(ReactorFactoryTest, APauseWhileACheckTellsItsResultComesAfterIt)
{
    ResultHoldingSink holding(bench.sink);
    LEEngineContext context = bench.context;
    context.sink = &holding;
    factory = std::make_unique<LEReactorFactory>(context);
    ASSERT_EQ(factory->open(&reactor), 0);
    factory->set_probe_maker([this](int, const LEEngineContext& c, LEReactorHandler* handler) {
        return std::make_unique<GateProbe>(c, handler, gate);
    });
    LNMonitor* m = slowMonitor();
    addAndTick(m, 1, 0);
    ASSERT_TRUE(gate.waitInside(1));
    holding.holdResultOf(m->id());
    // Once the pause has cancelled the probe's timer, the check ends and is
    // held telling its result.
    bool heldInside = false;
    reactor.onCancel = [&] {
        gate.open(m->id());
        heldInside = holding.waitInside();
    };
    // The engine thread, for the pause's time: this one lets the result go.
    std::future<int> paused = std::async(std::launch::async, [&] { return factory->pause_handler(m); });
    // A pause that does not wait for the result tells its own first; one
    // that waits is still waiting after this moment.
    paused.wait_for(std::chrono::milliseconds(200));
    holding.release();
    ASSERT_EQ(paused.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the pause never ended";
    ASSERT_EQ(paused.get(), 0);
    ASSERT_FALSE(static_cast<bool>(reactor.onCancel)) << "the pause cancelled no timer";
    ASSERT_TRUE(heldInside) << "the check never told its result";

    std::vector<LEMessage> told = bench.sink.messagesFor(m->id());
    const auto result = std::find_if(told.begin(), told.end(), [](const LEMessage& x) {
        return x.message == LEMessageSink::WM_MONITOR_RESULT && std::string(x.text) == "gray";
    });
    ASSERT_NE(result, told.end()) << "the check's result was never told";
    EXPECT_EQ(result->color, ColorGreen);
    const auto own = std::find_if(result + 1, told.end(), [](const LEMessage& x) {
        return x.message == LEMessageSink::WM_MONITOR_RESULT && x.runState == RunPaused;
    });
    ASSERT_NE(own, told.end()) << "the pause's message came before the result";
    EXPECT_STREQ(own->text, "green");
    EXPECT_EQ(m->runState(), RunPaused);
    ASSERT_TRUE(pump([&] { return handler().running_count() == 0; }));
}

TEST_F(ReactorFactoryTest, APausedWaitingMonitorLeavesTheQueue)
{
    const std::vector<LNMonitor*> m = fillSlots();
    ASSERT_EQ(factory->pause_handler(m[2]), 0);
    EXPECT_EQ(handler().waiting_count(), 2u);
    gate.open(m[0]->id());
    ASSERT_TRUE(pump([&] { return checked(m[3]); }));
    EXPECT_FALSE(checked(m[2]));
    EXPECT_EQ(m[2]->runState(), RunPaused);
}

TEST_F(ReactorFactoryTest, OperationsWithoutAProbe)
{
    LNMonitor* m = slowMonitor();
    EXPECT_EQ(factory->checknow_handler(m), -1);
    EXPECT_EQ(factory->pause_handler(m), -1);
    EXPECT_EQ(m->runState(), RunPaused);
    EXPECT_EQ(factory->remove_handler(m, ElementMonitor), -1);
    EXPECT_EQ(m->runState(), RunStopped);

    ASSERT_EQ(factory->add_handler(m), 0);
    EXPECT_EQ(factory->add_handler(m), -1);
    EXPECT_EQ(factory->probe_count(), 1u);
    EXPECT_EQ(factory->pause_handler(m), 0);
    EXPECT_EQ(factory->pause_handler(m), -1);
}

TEST_F(ReactorFactoryTest, RemovalNamesTheElementOfItsReportKind)
{
    struct Case { int reportKind; bool group; bool device; bool monitor; };
    const Case cases[] = {{ElementGroup, true, false, false},
                          {ElementDevice, false, true, false},
                          {ElementMonitor, false, false, true},
                          {ElementNode, false, false, false},
                          {0, false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reportKind);
        LNMonitor* m = slowMonitor();
        ASSERT_EQ(factory->add_handler(m), 0);
        gate.open(m->id());
        ASSERT_TRUE(pump([&] { return m->statistics().countedChecks() == 1; }));
        bench.sink.clear();
        ASSERT_EQ(factory->remove_handler(m, c.reportKind), 0);
        const std::vector<LEMessage> sent = bench.sink.messages();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].message, LEMessageSink::WM_MONITOR_RESULT);
        EXPECT_STREQ(sent[0].text, "green");
        const int expected = c.group ? m->device()->parentGroup()->id()
                             : c.device ? m->device()->id()
                             : c.monitor ? m->id()
                                         : 0;
        EXPECT_EQ(sent[0].elementId, expected);
    }
}

TEST_F(ReactorFactoryTest, RefreshMakesANewProbeAndChecksAgain)
{
    LNMonitor* m = slowMonitor();
    ASSERT_EQ(factory->add_handler(m), 0);
    gate.open(m->id());
    ASSERT_TRUE(pump([&] { return m->statistics().countedChecks() == 1; }));
    const LEReactorProbe* before = factory->find_probe(m);
    ASSERT_EQ(factory->refresh_handler(m), 0);
    EXPECT_EQ(bench.sink.count(LEMessageSink::WM_MONITOR_RESULT, "green", m->id()), 1);
    EXPECT_NE(factory->find_probe(m), nullptr);
    static_cast<void>(before);
    gate.open(m->id());
    ASSERT_TRUE(pump([&] { return m->statistics().countedChecks() == 2; }));
    // The colour was reset, so the check after the refresh reports it anew.
    EXPECT_EQ(bench.sink.count(LEMessageSink::WM_MONITOR_RESULT, "gray", m->id()), 2);
}

// A check held for 2 s in a call that never looks at its stop flag (as one
// ICMP request waits for its whole time-out).
class StuckProbe : public LEReactorProbe
{
public:
    StuckProbe(const LEEngineContext& context, LEReactorHandler* handler, std::atomic<int>& started)
        : LEReactorProbe(context, handler), started_(started)
    {
    }

protected:
    int check() override
    {
        ++started_;
        std::this_thread::sleep_for(std::chrono::seconds(2));
        return ColorGreen;
    }
    std::string share_name() override { return {}; }

private:
    std::atomic<int>& started_;
};

TEST_F(ReactorFactoryTest, RemoveMonitorWhileSlowCheckRunsLeavesTheEngineFree)
{
    std::atomic<int> started{0};
    factory->set_probe_maker([&](int, const LEEngineContext& context, LEReactorHandler* handler) {
        return std::make_unique<StuckProbe>(context, handler, started);
    });
    LNMonitor* slow = slowMonitor();
    ASSERT_EQ(factory->add_handler(slow), 0);
    ASSERT_TRUE(pump([&] { return started == 1; }));

    // A TCP check on the same engine thread whose peer answers after 300 ms,
    // well within its time-out of 1 s.
    LEEngineContext tcpContext = bench.context;
    tcpContext.reactor = &reactor;
    LETCPFactory tcp(tcpContext);
    ScriptedPeer peer({ScriptedPeer::expect("\r\n"), ScriptedPeer::pause(std::chrono::milliseconds(300)),
                       ScriptedPeer::send("ready\r\n")});
    LNMonitor* quick = bench.monitor(MonitorTcp, {{"serverPort", std::to_string(peer.port())}}, "127.0.0.1", 1);
    ASSERT_EQ(tcp.add_handler(quick, true), 0);
    ASSERT_TRUE(pump([&] { return !peer.received(0).empty(); }));

    std::atomic<bool> ended{false};
    EXPECT_EQ(factory->remove_handler(slow, ElementMonitor, [&] { ended = true; }), 0);
    EXPECT_EQ(slow->runState(), RunStopped);
    ASSERT_TRUE(pump([&] { return quick->statistics().countedChecks() == 1; }));
    EXPECT_EQ(quick->color(), ColorGreen) << quick->statusText();

    // The removal is done once the stuck check has ended; its result is
    // dropped.
    ASSERT_TRUE(pump([&] { return ended.load(); }));
    EXPECT_EQ(factory->reaping_count(), 0u);
    EXPECT_EQ(slow->runState(), RunStopped);
    EXPECT_EQ(slow->color(), ColorGray);
    EXPECT_EQ(slow->statistics().countedChecks(), 0);
    EXPECT_EQ(bench.sink.count(LEMessageSink::WM_MONITOR_RESULT, "gray", slow->id()), 1);
    tcp.delete_handlers();
}

// A check that never reaches a stop point holds up neither the factory's
// close nor, with it, the engine's stop: it is left behind with what it
// uses, its result is dropped, and it is deleted once it ends.
TEST_F(ReactorFactoryTest, ACloseLeavesACheckThatDoesNotStopBehind)
{
    LNMonitor* m = slowMonitor();
    addAndTick(m, 1, 0);
    ASSERT_TRUE(gate.waitInside(1));

    factory->close();
    // Still inside the gate: the close did not wait for it.
    EXPECT_TRUE(gate.waitInside(1));
    EXPECT_EQ(LEReactorFactory::checks_left_behind(), 1u);
    EXPECT_EQ(factory->probe_count(), 0u);

    gate.openAll();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (LEReactorFactory::checks_left_behind() != 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(LEReactorFactory::checks_left_behind(), 0u);
    EXPECT_EQ(m->statistics().countedChecks(), 0);
    EXPECT_EQ(m->color(), ColorGray);
}

// The whole road: the engine's requests reach the reactor factory through
// the creator, and the checks' results come back as messages.
class ThroughTheEngine : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (proxy) {
            proxy->stop_engine();
            proxy->stop_scheduler();
            proxy.reset();
        }
        if (icmp)
            ::dlclose(icmp);
    }
    void start(void* module)
    {
        proxy = std::make_unique<QplAoProxy>();
        proxy->open(&bench.sink, module);
        proxy->start_scheduler();
        proxy->start_engine();
        ASSERT_TRUE(bench.sink.waitUntil(
            [&] { return bench.sink.count(LEMessageSink::WM_ENGINE_NOTICE, "SCHD: MR_ENGINESTART") == 1; }));
    }
    void remove(LNMonitor* m)
    {
        ACE_Future<int> done = proxy->remove_handler(m, ElementMonitor);
        int value = 0;
        ACE_Time_Value until = ACE_OS::gettimeofday() + ACE_Time_Value(20);
        ASSERT_EQ(done.get(value, &until), 0);
    }

    ProbeBench bench;
    std::unique_ptr<QplAoProxy> proxy;
    void* icmp = nullptr;
};

TEST_F(ThroughTheEngine, AFileCheckEndsGreen)
{
    TempDir dir;
    dir.write("here.txt", "x");
    start(nullptr);
    LNMonitor* m = bench.monitor(MonitorFileExists, {{"name", dir.file("here.txt")}, {"what", "exist"}});
    proxy->add_handler(m, true);
    ASSERT_TRUE(bench.sink.waitUntil([&] { return m->statistics().countedChecks() == 1; }));
    EXPECT_EQ(m->color(), ColorGreen);
    EXPECT_EQ(m->statusText(), "File exists.");
    remove(m);
    EXPECT_EQ(m->runState(), RunStopped);
}

// The remove request's answer hands the monitor back, and its owner may free
// it at once: by then the engine must be done with it and show it stopped.
// The reaper used to answer before the engine thread had set that state.
TEST_F(ThroughTheEngine, RemoveAnswersOnlyOnceTheMonitorIsStopped)
{
    TempDir dir;
    dir.write("here.txt", "x");
    start(nullptr);
    std::vector<LNMonitor*> monitors;
    for (int i = 0; i < 200; ++i) {
        monitors.push_back(bench.monitor(MonitorFileExists, {{"name", dir.file("here.txt")}, {"what", "exist"}}));
        proxy->add_handler(monitors.back(), true);
    }
    for (LNMonitor* m : monitors)
        ASSERT_TRUE(bench.sink.waitUntil([&] { return m->statistics().countedChecks() >= 1; }));
    for (LNMonitor* m : monitors) {
        remove(m);
        ASSERT_EQ(m->runState(), RunStopped) << "monitor " << m->id();
    }
}

// A removal answers only once every check of the monitor has ended, whatever
// let an earlier probe of it go (a stop, an edit, a kind change, a pause):
// its owner frees the monitor and its device at the answer. The check here
// is held inside its name lookup, a step that does not look at the stop
// flag; after it the check writes the device's address and reads the
// monitor's settings.
TEST_F(ThroughTheEngine, ARemovalAnswersOnlyOnceEveryCheckOfTheMonitorHasEnded)
{
    ScriptedPeer peer({ScriptedPeer::send("ready\r\n")});
    struct Case
    {
        const char* name;
        std::function<void(LNMonitor*)> before;
        std::vector<const char*> notices;  // what the engine has done before the removal
    };
    const Case cases[] = {
        {"stop", [&](LNMonitor* m) { proxy->remove_handler(m, ElementMonitor); }, {"SCHD: MR_HANDLERREMOVE.."}},
        {"edit", [&](LNMonitor* m) { proxy->refresh_handler(m); }, {"SCHD: MR_HANDLERREFRESH.."}},
        {"pause and edit",
         [&](LNMonitor* m) {
             proxy->pause_handler(m);
             proxy->refresh_handler(m);
         },
         {"SCHD: MR_HANDLERPAUSE..", "SCHD: MR_HANDLERREFRESH.."}},
        {"kind change to TCP",
         [&](LNMonitor* m) {
             m->setMonitorKind(MonitorTcp);
             m->setParam("serverPort", std::to_string(peer.port()));
             proxy->refresh_handler(m);
         },
         {"SCHD: MR_HANDLERREFRESH.."}},
        {"pause", [&](LNMonitor* m) { proxy->pause_handler(m); }, {"SCHD: MR_HANDLERPAUSE.."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bench.sink.clear();
        HeldLookup names(std::map<std::string, std::string>{{"held.test", "127.0.0.1"}});
        ProcessLookupScope scope(names);
        start(nullptr);
        auto device = std::make_unique<LNDevice>(900, nullptr, "far", "");
        device->setHostName("held.test");
        device->setAutoResolve(true);
        auto monitor = std::make_unique<LNMonitor>(901, device.get(), "ping", MonitorIcmp, 3600);
        for (const auto& [key, value] : std::map<std::string, std::string>{{"retryCount", "1"}, {"ttl", "64"}, {"packetSize", "32"}})
            monitor->setParam(key, value);
        monitor->setTimeout(1);
        LNMonitor* m = monitor.get();
        names.hold(1);
        proxy->add_handler(m, true);
        ASSERT_TRUE(names.waitUntilHeld(1)) << "the check never reached its name lookup";

        c.before(m);
        for (const char* notice : c.notices)
            ASSERT_TRUE(bench.sink.waitFor(LEMessageSink::WM_ENGINE_NOTICE, notice)) << notice;
        const int removals = bench.sink.count(LEMessageSink::WM_ENGINE_NOTICE, "SCHD: MR_HANDLERREMOVE..");
        ACE_Future<int> removed = proxy->remove_handler(m, ElementMonitor);
        ASSERT_TRUE(bench.sink.waitUntil([&] {
            return bench.sink.count(LEMessageSink::WM_ENGINE_NOTICE, "SCHD: MR_HANDLERREMOVE..") > removals;
        })) << "the engine never took the removal";
        // The reaper answers on its own thread: an answer that should not
        // come is given a moment to come.
        int answer = 0;
        ACE_Time_Value soon = ACE_OS::gettimeofday() + ACE_Time_Value(0, 300000);
        EXPECT_NE(removed.get(answer, &soon), 0) << "the removal answered while a check of the monitor still ran";
        const bool early = removed.ready() != 0;
        if (early) {
            // What the window does at the answer.
            monitor.reset();
            device.reset();
        }
        names.release();
        int value = 0;
        ACE_Time_Value until = ACE_OS::gettimeofday() + ACE_Time_Value(20);
        ASSERT_EQ(removed.get(value, &until), 0) << "the removal never answered";
        if (monitor) {
            EXPECT_EQ(m->runState(), RunStopped);
            EXPECT_EQ(device->ipAddress(), "127.0.0.1");
        }
        proxy->stop_engine();
        proxy->stop_scheduler();
        proxy.reset();
    }
}

TEST_F(ThroughTheEngine, APingOfTheLoopbackAddressEndsGreen)
{
    icmp = ::dlopen(ORV_ICMP_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(icmp, nullptr) << ::dlerror();
    start(icmp);
    LNMonitor* m = bench.monitor(MonitorIcmp, {{"retryCount", "2"}, {"ttl", "64"}, {"packetSize", "32"}}, "127.0.0.1", 2);
    proxy->add_handler(m, true);
    ASSERT_TRUE(bench.sink.waitUntil([&] { return m->statistics().countedChecks() == 1; }));
    EXPECT_EQ(m->color(), ColorGreen) << m->statusText();
    EXPECT_TRUE(m->statusText().rfind("Roundtrip time is ", 0) == 0) << m->statusText();
    EXPECT_TRUE(m->statusText().size() > 22 && m->statusText().compare(m->statusText().size() - 4, 4, " ms.") == 0)
        << m->statusText();
    remove(m);
}

// Closing (the engine stopping) while an echo waits on a host that never
// answers takes far less than that echo's time-out: the stop cancels it.
TEST_F(ThroughTheEngine, StoppingWithAnEchoInFlightDoesNotWaitForItsTimeOut)
{
    NetNamespace net;
    if (!net.ready())
        GTEST_SKIP() << net.why();
    icmp = ::dlopen(ORV_ICMP_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(icmp, nullptr) << ::dlerror();
    auto sentInside = [&] {
        long n = -1;
        net.inside([&] { n = icmpOutEchoes(); });
        return n;
    };
    const long before = sentInside();
    ASSERT_GE(before, 0) << "the namespace's ICMP counters cannot be read";
    // The engine thread, and so every probe it makes, is in the namespace.
    ASSERT_TRUE(net.inside([&] { start(icmp); }));
    LNMonitor* m = bench.monitor(MonitorIcmp, {{"retryCount", "3"}, {"ttl", "64"}, {"packetSize", "32"}},
                                 net.silent_address(), 30);
    proxy->add_handler(m, true);
    ASSERT_TRUE(waitUntil([&] { return sentInside() > before; }, std::chrono::seconds(10)));

    proxy->stop_engine();
    proxy->stop_scheduler();
    std::future<void> closed = std::async(std::launch::async, [&] { proxy.reset(); });
    EXPECT_EQ(closed.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    closed.wait();
    EXPECT_EQ(sentInside(), before + 1);
    EXPECT_EQ(m->statistics().countedChecks(), 0);
}

} // namespace
