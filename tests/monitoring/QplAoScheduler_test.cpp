// The engine loop: its states, the order and fate of queued requests, and
// its thread.
#include "support/EngineTest.h"
#include "monitoring/QplAoRequest.h"
#include "HeldLookup.h"
#include "TempDir.h"

#include <map>
#include <string>

#include <future>

namespace {

using Peer = ScriptedPeer;

// Holds the engine thread inside its first message until the test opens it.
class GateSink : public RecordingSink
{
public:
    using RecordingSink::post;
    // The first message posted blocks its thread until open() is called and marks entered_ for
    // waitEntered; every later message goes straight through to the recording base.
    void post(const LEMessage& message) override
    {
        {
            std::unique_lock<std::mutex> guard(lock_);
            if (!entered_) {
                entered_ = true;
                changed_.notify_all();
                // wait releases lock_ while blocked, so open() can take it and set open_.
                changed_.wait(guard, [this] { return open_; });
            }
        }
        // The guard's scope has ended, so the message is recorded outside the gate's mutex.
        RecordingSink::post(message);
    }
    bool waitEntered()
    {
        std::unique_lock<std::mutex> guard(lock_);
        // False when no message has been posted within 20 s.
        return changed_.wait_for(guard, std::chrono::seconds(20), [this] { return entered_; });
    }
    void open()
    {
        std::lock_guard<std::mutex> guard(lock_);
        // open_ is set under lock_, so a post that is about to wait cannot miss it.
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool open_ = false;
};

// A monitor with no device, kind 0 and interval 0, used here only as the target of queued
// requests.
std::unique_ptr<LNMonitor> idleMonitor(int id)
{
    return std::make_unique<LNMonitor>(id, nullptr, "idle", 0, 0);
}

} // namespace

class QplAoSchedulerTest : public ::testing::Test
{
protected:
    // Opens the proxy on the test clock and starts only the scheduler; each test starts the engine
    // itself or checks how a stopped engine behaves. The clock moves only through
    // TestClock::advance.
    void openProxy(LEMessageSink* to)
    {
        proxy = std::make_unique<QplAoProxy>();
        proxy->open(to, nullptr, &TestClock::now);
        proxy->start_scheduler();
    }
    // Same order as EngineTest::shutDown: engine, then scheduler, then deletion.
    void stopProxy()
    {
        proxy->stop_engine();
        proxy->stop_scheduler();
        proxy.reset();
    }

    RecordingSink sink;
    std::unique_ptr<QplAoProxy> proxy;
};

// A stop before any start, a second start and a second stop each post no notice: one start and one
// stop notice in all, yet the last stop still answers MR_ENGINESTOP.
TEST_F(QplAoSchedulerTest, RepeatedStartOrStopPostsNothing)
{
    openProxy(&sink);
    proxy->stop_engine();
    proxy->start_engine();
    proxy->start_engine();
    proxy->stop_engine();
    int value = 0;
    ASSERT_TRUE(EngineTest::waitFuture(proxy->stop_engine(), value));
    EXPECT_EQ(value, QplAoRequest::MR_ENGINESTOP);
    EXPECT_EQ(sink.count(LEMessageSink::WM_ENGINE_NOTICE, "SCHD: MR_ENGINESTART"), 1);
    EXPECT_EQ(sink.count(LEMessageSink::WM_ENGINE_NOTICE, "SCHD: MR_ENGINESTOP"), 1);
    stopProxy();
}

// While the engine has never run, add and remove still answer; after a later start the monitor
// gets no message, stays stopped, and the peer sees no connection.
TEST_F(QplAoSchedulerTest, MonitorRequestsWhileStoppedDoNothingButRemoveIsAnswered)
{
    Peer peer({Peer::expect("\r\n"), Peer::send("ok\r\n")});
    LNDevice device(1, nullptr, "d", "127.0.0.1");
    LNMonitor m(2, &device, "m", MonitorTcp, 3600);
    m.setParam("serverPort", std::to_string(peer.port()));
    openProxy(&sink);
    int value = 0;
    EXPECT_TRUE(EngineTest::waitFuture(proxy->add_handler(&m, true), value));
    EXPECT_TRUE(EngineTest::waitFuture(proxy->remove_handler(&m, ElementMonitor), value));
    EXPECT_EQ(value, QplAoRequest::MR_HANDLERREMOVE);
    proxy->start_engine();
    ASSERT_TRUE(sink.waitFor(LEMessageSink::WM_ENGINE_NOTICE, "SCHD: MR_ENGINESTART"));
    EXPECT_TRUE(sink.messagesFor(m.id()).empty());
    EXPECT_EQ(m.runState(), RunStopped);
    stopProxy();
    EXPECT_EQ(peer.connections(), 0);
}

TEST_F(QplAoSchedulerTest, RemoveWhileStoppedLetsGoOfTheMonitor)
{
    // The silent peer keeps the check open, so the handler still has a pending time-out when the
    // engine is stopped.
    Peer peer({Peer::silent()});
    LNDevice device(1, nullptr, "d", "127.0.0.1");
    auto m = std::make_unique<LNMonitor>(2, &device, "m", MonitorTcp, 1);
    m->setTimeout(5);
    m->setParam("serverPort", std::to_string(peer.port()));
    openProxy(&sink);
    proxy->start_engine();
    proxy->add_handler(m.get(), true);
    ASSERT_TRUE(peer.waitForReceived(0, "Test handshake\r\n"));
    proxy->stop_engine();
    int value = 0;
    ASSERT_TRUE(EngineTest::waitFuture(proxy->remove_handler(m.get(), ElementMonitor), value));
    m.reset();  // what the tree facade does once the future is set
    // Were the handler still there, its tick and time-out would now reach
    // the freed monitor (ASan).
    TestClock::advance(ACE_Time_Value(10));
    // Restarting lets the engine act on anything it still held for the freed monitor; waiting for
    // the second start notice makes sure it has run before teardown.
    proxy->start_engine();
    ASSERT_TRUE(sink.waitFor(LEMessageSink::WM_ENGINE_NOTICE, "SCHD: MR_ENGINESTART", -1, 2));
    stopProxy();
}

// Each monitor is checked again at every one of its intervals, a one-second
// monitor too, whichever factory serves its kind. The engine's clock moves
// an interval at a time; each wait has a time-out of its own and says which
// check never came.
TEST_F(QplAoSchedulerTest, EveryMonitorIsCheckedAgainAtEachOfItsIntervals)
{
    // The peer answers a line with "ok", so each TCP check completes.
    Peer peer({Peer::expect("\r\n"), Peer::send("ok\r\n")});
    TempDir dir;
    dir.write("here.txt", "x");
    struct Case
    {
        const char* name;
        int kind;
        std::map<std::string, std::string> params;
        int interval;
    };
    const Case cases[] = {
        {"a file check every second", MonitorFileExists, {{"name", dir.file("here.txt")}, {"what", "exist"}}, 1},
        {"a file check every 7 s", MonitorFileExists, {{"name", dir.file("here.txt")}, {"what", "exist"}}, 7},
        {"a TCP check every second", MonitorTcp, {{"serverPort", std::to_string(peer.port())}}, 1},
        {"a TCP check every 7 s", MonitorTcp, {{"serverPort", std::to_string(peer.port())}}, 7},
    };
    constexpr int kRounds = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink.clear();
        LNDevice device(1, nullptr, "d", "127.0.0.1");
        // The proxy is remade for each case, so ids 1 and 2 can repeat across cases.
        auto m = std::make_unique<LNMonitor>(2, &device, "m", c.kind, c.interval);
        m->setTimeout(5);
        for (const auto& [key, value] : c.params)
            m->setParam(key, value);
        openProxy(&sink);
        proxy->start_engine();
        proxy->add_handler(m.get(), true);
        // Each round waits up to 10 s for the check count to reach the round, then moves the clock
        // one interval so the next check falls due; with 7 s, three moves of 7 s bring checks 2 to
        // 4, and the fourth move comes after the last check.
        for (int round = 1; round <= kRounds; ++round) {
            ASSERT_TRUE(sink.waitUntil([&] { return m->statistics().countedChecks() >= round; },
                                       std::chrono::seconds(10)))
                << "check " << round << " never came; checks: " << m->statistics().countedChecks();
            TestClock::advance(ACE_Time_Value(c.interval));
        }
        int value = 0;
        ASSERT_TRUE(EngineTest::waitFuture(proxy->remove_handler(m.get(), ElementMonitor), value))
            << "the removal never answered";
        stopProxy();
    }
}

// A TCP check of a device addressed by its host name, a name that no longer
// resolves: the check could not run, so it ends black, and never reaches the
// address the device had before, where a server still answers.
TEST_F(QplAoSchedulerTest, ATcpCheckWhoseHostNameNoLongerResolvesEndsBlack)
{
    Peer peer({Peer::expect("\r\n"), Peer::send("ok\r\n")});
    HeldLookup names(std::map<std::string, std::string>{});
    ProcessLookupScope scope(names);
    LNDevice device(1, nullptr, "d", "127.0.0.1");
    device.setHostName("gone.test");
    device.setAutoResolve(true);
    auto m = std::make_unique<LNMonitor>(2, &device, "m", MonitorTcp, 3600);
    m->setTimeout(5);
    m->setParam("serverPort", std::to_string(peer.port()));
    openProxy(&sink);
    proxy->start_engine();
    proxy->add_handler(m.get(), true);
    ASSERT_TRUE(sink.waitUntil([&] { return m->statistics().countedChecks() >= 1; }, std::chrono::seconds(10)))
        << "the check never ended";
    EXPECT_EQ(m->color(), ColorBlack) << m->statusText();
    EXPECT_EQ(m->statusText(), "Can not resolve IP address.");
    // Shows that the name was actually looked up rather than skipped.
    EXPECT_GE(names.answered(), 1);
    EXPECT_EQ(peer.connections(), 0);
    int value = 0;
    ASSERT_TRUE(EngineTest::waitFuture(proxy->remove_handler(m.get(), ElementMonitor), value));
    stopProxy();
}

// After stop_scheduler, requests for `after` never run: it gets no message, and its add future
// stays unset.
TEST_F(QplAoSchedulerTest, RequestsAfterSchedulerStopAreNeverCarriedOut)
{
    Peer peer({Peer::expect("\r\n"), Peer::send("ok\r\n")});
    LNDevice device(1, nullptr, "d", "127.0.0.1");
    LNMonitor before(2, &device, "before", MonitorTcp, 3600);
    LNMonitor after(3, &device, "after", MonitorTcp, 3600);
    for (LNMonitor* m : {&before, &after})
        m->setParam("serverPort", std::to_string(peer.port()));
    openProxy(&sink);
    proxy->start_engine();
    proxy->add_handler(&before, true);
    // `before` was queued ahead of the stop, so its single add message is expected below.
    proxy->stop_scheduler();
    ACE_Future<int> added = proxy->add_handler(&after, true);
    ACE_Future<int> removed = proxy->remove_handler(&after, ElementMonitor);
    // Deleting the proxy is what answers the leftover removal here.
    proxy.reset();
    EXPECT_EQ(sink.count(LEMessageSink::WM_MONITOR_REFRESH, "FCTR: add_handler..", before.id()), 1);
    EXPECT_TRUE(sink.messagesFor(after.id()).empty());
    EXPECT_EQ(after.runState(), RunStopped);
    EXPECT_FALSE(added.ready());
    // Whoever waits for a removal goes on, even one that never ran.
    EXPECT_TRUE(removed.ready());
}

// While the engine thread is held in its first message, 5000 checknow requests are queued from
// another thread; queueing must finish within 20 s, and the notices must then name monitors 1000
// to 5999 in that order.
TEST_F(QplAoSchedulerTest, WindowNeverBlocksAndRequestsRunInQueueOrder)
{
    GateSink gate;
    openProxy(&gate);
    proxy->start_engine();
    ASSERT_TRUE(gate.waitEntered());  // the engine thread is held

    const int kRequests = 5000;
    std::vector<std::unique_ptr<LNMonitor>> idle;
    for (int i = 0; i < kRequests; ++i)
        idle.push_back(idleMonitor(1000 + i));
    std::vector<ACE_Future<int>> futures;
    auto queued = std::async(std::launch::async, [&] {
        for (auto& m : idle)
            futures.push_back(proxy->checknow_handler(m.get()));
    });
    const bool returned = queued.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    // The gate is opened before `returned` is asserted, so a failure does not leave the engine
    // thread stuck; queued.wait ensures the task no longer writes `futures`.
    gate.open();
    queued.wait();
    ASSERT_TRUE(returned) << "queueing blocked while the engine was busy";

    int value = 0;
    // The last future is set only after all earlier requests, since they run in queue order.
    ASSERT_TRUE(EngineTest::waitFuture(futures.back(), value));
    ASSERT_TRUE(gate.waitFor(LEMessageSink::WM_ENGINE_NOTICE, "SCHD: MR_HANDLERCHECKNOW..", -1, kRequests));
    std::vector<int> order;
    for (const LEMessage& m : gate.messages())
        if (m.message == LEMessageSink::WM_ENGINE_NOTICE && std::string(m.text) == "SCHD: MR_HANDLERCHECKNOW..")
            order.push_back(m.monitorId);
    ASSERT_EQ(order.size(), static_cast<size_t>(kRequests));
    for (int i = 0; i < kRequests; ++i)
        ASSERT_EQ(order[static_cast<size_t>(i)], 1000 + i);
    stopProxy();
}

// A silent peer keeps one check reading, which adds threads; stopping must end them all even so.
TEST_F(QplAoSchedulerTest, ThreadsEndWithTheScheduler)
{
    Peer peer({Peer::silent()});
    LNDevice device(1, nullptr, "d", "127.0.0.1");
    LNMonitor m(2, &device, "m", MonitorTcp, 3600);
    m.setTimeout(5);
    m.setParam("serverPort", std::to_string(peer.port()));
    const int threads = EngineTest::threadCount();
    openProxy(&sink);
    proxy->start_engine();
    proxy->add_handler(&m, true);
    ASSERT_TRUE(peer.waitForReceived(0, "Test handshake\r\n"));
    // Compared with the count taken before the proxy was opened.
    EXPECT_GT(EngineTest::threadCount(), threads);
    stopProxy();  // a check is still running
    EXPECT_EQ(EngineTest::threadCount(), threads);
}

// Deleting the proxy without stop_engine or stop_scheduler must return and leave no extra thread.
TEST_F(QplAoSchedulerTest, DeletingTheFrontEndWithoutStopRequestReturns)
{
    const int threads = EngineTest::threadCount();
    openProxy(&sink);
    proxy->start_engine();
    ASSERT_TRUE(sink.waitFor(LEMessageSink::WM_ENGINE_NOTICE, "SCHD: MR_ENGINESTART"));
    proxy.reset();
    EXPECT_EQ(EngineTest::threadCount(), threads);
}

// A proxy that was never opened answers a removal at once, with -1.
TEST_F(QplAoSchedulerTest, UnopenedFrontEndAnswersAtOnce)
{
    QplAoProxy unopened;
    LNMonitor m(2, nullptr, "m", MonitorTcp, 3600);
    int value = 0;
    EXPECT_TRUE(EngineTest::waitFuture(unopened.remove_handler(&m, ElementMonitor), value));
    EXPECT_EQ(value, -1);
}
