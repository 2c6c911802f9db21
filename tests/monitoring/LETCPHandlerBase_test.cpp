// The handler base with a small line protocol of the test's own: the base
// must hand over a reply only when the protocol says it is whole, however
// the peer cuts it up, and end each check exactly once.
#include "monitoring/LETCPHandlerBase.h"
#include "common/LCMaintainLog.h"
#include "monitoring/LEResultNotice.h"
#include "model/LNDevice.h"
#include "model/LNEnums.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"
#include "support/RecordingSink.h"
#include "ScriptedPeer.h"
#include "support/TestClock.h"
#include "support/TestReactor.h"
#include "TempDir.h"

#include <ace/Timer_Queue.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using Peer = ScriptedPeer;

// Sends "HELLO", wants one line that starts "+OK".
class LineHandler : public LETCPHandlerBase
{
public:
    using LETCPHandlerBase::LETCPHandlerBase;
    int replies = 0;
    std::size_t pending() const { return reply().size(); }

protected:
    void start_dialogue() override { send_request("HELLO\r\n"); }
    bool reply_complete() const override
    {
        const std::string& r = reply();
        return r.size() >= 2 && r.compare(r.size() - 2, 2, "\r\n") == 0;
    }
    void analyse_response() override
    {
        ++replies;
        success_ = reply().rfind("+OK", 0) == 0 && reply_complete();
        probe_end();
    }
};

struct LineCase
{
    const char* name;
    std::vector<Peer::Step> script;
    bool timesOut;
    int color;
    const char* status;
    int replies;  // whole replies handed to the protocol
};

class LETCPHandlerBaseTest : public ::testing::Test
{
protected:
    LETCPHandlerBaseTest() : device(1, nullptr, "device", "127.0.0.1") {}

    LNMonitor* newMonitor(std::uint16_t port)
    {
        monitors.push_back(std::make_unique<LNMonitor>(static_cast<int>(monitors.size()) + 2, &device, "m", MonitorTcp, 3600));
        LNMonitor* m = monitors.back().get();
        m->setTimeout(5);
        m->setParam("serverPort", std::to_string(port));
        return m;
    }
    LEEngineContext context()
    {
        LEEngineContext c;
        c.sink = &sink;
        c.reactor = reactor.reactor();
        return c;
    }

    RecordingSink sink;
    LNDevice device;
    std::vector<std::unique_ptr<LNMonitor>> monitors;
    TestReactor reactor;
};

} // namespace

TEST_F(LETCPHandlerBaseTest, HandsOverOnlyWholeReplies)
{
    const LineCase cases[] = {
        {"whole line", {Peer::expect("\r\n"), Peer::send("+OK ready\r\n")}, false, ColorGreen, "Success.", 1},
        {"split in three", {Peer::expect("\r\n"), Peer::sendSegments({"+O", "K rea", "dy\r\n"})}, false, ColorGreen, "Success.", 1},
        {"longer than a read", {Peer::expect("\r\n"), Peer::send("+OK " + std::string(10000, 'x') + "\r\n")}, false, ColorGreen, "Success.", 1},
        {"refusal", {Peer::expect("\r\n"), Peer::send("-ERR busy\r\n")}, false, ColorRed, kRedWithoutReason, 1},
        {"closes mid-line", {Peer::expect("\r\n"), Peer::send("+OK rea"), Peer::close()}, false, ColorRed, kRedWithoutReason, 1},
        {"closes at once", {Peer::close()}, false, ColorRed, LETCPHandlerBase::kClosedWithoutAnswer, 0},
        {"half a line, then silence", {Peer::expect("\r\n"), Peer::send("+OK"), Peer::silent()}, true, ColorRed, "Connected, but no answer within 5 s.", 0},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        Peer peer(c.script);
        LNMonitor* m = newMonitor(peer.port());
        LineHandler handler(context());
        handler.set_monitor(m);
        ASSERT_EQ(handler.schedule_tick(ACE_Time_Value::zero), 0);
        if (c.timesOut) {
            // The half line has been read and held back before time runs out.
            ASSERT_TRUE(reactor.runUntil([&] { return handler.pending() == 3; }));
            TestClock::advance(ACE_Time_Value(6));
        }
        ASSERT_TRUE(reactor.runUntil([&] { return m->statistics().countedChecks() == 1; }));
        EXPECT_EQ(m->color(), c.color);
        EXPECT_EQ(m->statusText(), c.status);
        EXPECT_EQ(handler.replies, c.replies);
        EXPECT_FALSE(handler.check_running());
        // The result's message carries what the result said, for the
        // window's monitor log.
        const std::vector<LEMessage> sent = sink.messagesFor(m->id());
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back().message, LEMessageSink::WM_MONITOR_RESULT);
        EXPECT_EQ(sent.back().color, c.color);
        EXPECT_EQ(sent.back().statusText, c.status);
    }
}

TEST_F(LETCPHandlerBaseTest, ReplyThatArrivedWhileTheEngineWasBusyIsNoTimeOut)
{
    Peer peer({Peer::expect("\r\n"), Peer::pause(std::chrono::milliseconds(200)), Peer::send("+OK ready\r\n"),
               Peer::close()});
    LNMonitor* m = newMonitor(peer.port());
    LineHandler handler(context());
    handler.set_monitor(m);
    ASSERT_EQ(handler.schedule_tick(ACE_Time_Value::zero), 0);
    ASSERT_TRUE(reactor.runUntil([&] { return peer.received(0).find("HELLO\r\n") != std::string::npos; }));
    // The engine is busy elsewhere (nothing dispatches here) while the reply
    // arrives and the check's time-out passes; both are due in its next pass.
    for (int i = 0; i < 10000 && peer.finished() < 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(peer.finished(), 1);
    TestClock::advance(ACE_Time_Value(6));
    ASSERT_TRUE(reactor.runUntil([&] { return m->statistics().countedChecks() == 1; }));
    EXPECT_EQ(m->color(), ColorGreen);
    EXPECT_EQ(m->statusText(), "Success.");
    EXPECT_EQ(handler.replies, 1);
}

TEST_F(LETCPHandlerBaseTest, LateTimeOutAfterTheEndChangesNothing)
{
    Peer peer({Peer::expect("\r\n"), Peer::send("+OK\r\n")});
    LNMonitor* m = newMonitor(peer.port());
    LineHandler handler(context());
    handler.set_monitor(m);
    handler.schedule_tick(ACE_Time_Value::zero);
    ASSERT_TRUE(reactor.runUntil([&] { return m->statistics().countedChecks() == 1; }));
    TestClock::advance(ACE_Time_Value(10));
    reactor.runOnce();
    reactor.runOnce();
    EXPECT_EQ(m->statistics().countedChecks(), 1);
    EXPECT_EQ(m->statusText(), "Success.");
    EXPECT_EQ(m->timeoutTimerId(), -1);
}

TEST_F(LETCPHandlerBaseTest, AbortedCheckWritesNothingAndClosesTheConnection)
{
    Peer peer({Peer::silent()});
    LNMonitor* m = newMonitor(peer.port());
    LineHandler handler(context());
    handler.set_monitor(m);
    handler.schedule_tick(ACE_Time_Value::zero);
    ASSERT_TRUE(reactor.runUntil([&] { return peer.received(0) == "HELLO\r\n"; }));
    handler.abort_check();
    ASSERT_TRUE(reactor.runUntil([&] { return peer.finished() == 1; }));
    TestClock::advance(ACE_Time_Value(10));
    reactor.runOnce();
    EXPECT_EQ(m->statistics().countedChecks(), 0);
    EXPECT_EQ(sink.count(LEMessageSink::WM_MONITOR_RESULT, "gray"), 0);
}

TEST_F(LETCPHandlerBaseTest, AnIOFailureNamesItsErrnoInTheMaintainLog)
{
    struct Case { const char* name; std::vector<Peer::Step> script; bool refused; const char* logged; const char* status; };
    const Case cases[] = {
        {"refused connect", {}, true, "connect: Connection refused (errno 111)", "Can not connect to port (connection refused)."},
        {"reset while reading", {Peer::expect("\r\n"), Peer::reset()}, false, "Can not read from the stream: Connection reset by peer (errno 104)",
         LETCPHandlerBase::kClosedWithoutAnswer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        LCMaintainLog::instance()->setDetails(true);
        LCMaintainLog::instance()->open(dir.file("maintain.log"));
        Peer peer(c.script);
        LNMonitor* m = newMonitor(c.refused ? Peer::closedPort() : peer.port());
        LineHandler handler(context());
        handler.set_monitor(m);
        ASSERT_EQ(handler.schedule_tick(ACE_Time_Value::zero), 0);
        ASSERT_TRUE(reactor.runUntil([&] { return m->statistics().countedChecks() == 1; }));
        LCMaintainLog::instance()->close();
        LCMaintainLog::instance()->setDetails(false);
        // The window's text says whether the connection was taken and, when
        // not, why; the log names the system's error.
        EXPECT_EQ(m->statusText(), c.status);
        EXPECT_NE(dir.read("maintain.log").find(c.logged), std::string::npos) << dir.read("maintain.log");
    }
}

// The detail lines named a monitor by its number only. They name its path
// in the tree too, each name on the line's one line and cut when long.
TEST_F(LETCPHandlerBaseTest, ADetailLineNamesTheMonitorByItsPathOnOneLine)
{
    const std::string longName(500, 'x');
    struct Case { const char* name; std::string group; std::string device; std::string monitor; std::string path; };
    const Case cases[] = {
        {"plain names", "core", "box1", "web", "core / box1 / web"},
        {"line breaks of every kind", "core\nnet", "box\r\n1", "web\xE2\x80\xA8page\vold\xC2\x85x", "core net / box  1 / web page old x"},
        {"a long name", "core", "box1", longName, "core / box1 / " + longName.substr(0, LNMonitor::kLoggedNameLimit) + "..."},
        {"a name holding the separator", "core / net", "box/1", "web", "core \\/ net / box\\/1 / web"},
        {"a name holding a backslash", "core\\", "\\/box", "web", "core\\\\ / \\\\\\/box / web"},
        {"bidirectional controls", "core\xE2\x80\xAEten", "box\xE2\x81\xA6x\xE2\x81\xA9", "web\xE2\x80\x8F\xD8\x9C",
         "core<U+202E>ten / box<U+2066>x<U+2069> / web<U+200F><U+061C>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        LNGroup group(40, c.group);
        LNDevice box(41, &group, c.device, "127.0.0.1");
        LNMonitor m(42, &box, c.monitor, MonitorTcp, 3600);
        m.setTimeout(5);
        m.setParam("serverPort", std::to_string(Peer::closedPort()));
        LCMaintainLog::instance()->setDetails(true);
        LCMaintainLog::instance()->open(dir.file("maintain.log"));
        LineHandler handler(context());
        handler.set_monitor(&m);
        ASSERT_EQ(handler.schedule_tick(ACE_Time_Value::zero), 0);
        ASSERT_TRUE(reactor.runUntil([&] { return m.statistics().countedChecks() == 1; }));
        handler.abort_check();
        LCMaintainLog::instance()->close();
        LCMaintainLog::instance()->setDetails(false);
        const std::string text = dir.read("maintain.log");
        const std::size_t cause = text.find("connect: Connection refused (errno 111)");
        ASSERT_NE(cause, std::string::npos) << text;
        const std::size_t begin = text.rfind('\n', cause) + 1;
        const std::string line = text.substr(begin, text.find('\n', cause) - begin);
        EXPECT_NE(line.find("HNDL monitor 42 (" + c.path + ") ["), std::string::npos) << line;
    }
}

// Every refused connect wrote a line: with thousands of monitors down the
// maintain log grew by gigabytes a day.
TEST_F(LETCPHandlerBaseTest, ALongRunOfFailingChecksKeepsTheMaintainLogWithinItsLimit)
{
    constexpr std::size_t kLimit = 4096;
    constexpr int kChecks = 400;
    for (const bool details : {false, true}) {
        SCOPED_TRACE(details ? "details asked for" : "no details");
        TempDir dir;
        LCMaintainLog* log = LCMaintainLog::instance();
        log->setLimit(kLimit);
        log->setDetails(details);
        log->open(dir.file("maintain.log"));
        ACE_DEBUG((LM_INFO, ACE_TEXT("run begins\n")));
        LNMonitor* m = newMonitor(Peer::closedPort());
        LineHandler handler(context());
        handler.set_monitor(m);
        std::size_t largest = 0;
        for (int check = 1; check <= kChecks; ++check) {
            ASSERT_EQ(handler.schedule_tick(ACE_Time_Value::zero), 0);
            ASSERT_TRUE(reactor.runUntil([&] { return m->statistics().countedChecks() == check; }));
            largest = std::max<std::size_t>(largest, std::filesystem::file_size(dir.file("maintain.log")));
        }
        log->close();
        log->setLimit(LCMaintainLog::kDefaultLimit);
        log->setDetails(false);

        const std::string text = dir.read("maintain.log");
        const bool archived = std::filesystem::exists(dir.file("maintain.1.log"));
        const std::string old = archived ? dir.read("maintain.1.log") : "";
        EXPECT_LE(largest, kLimit);
        EXPECT_LE(old.size(), kLimit);
        const auto lines = [](const std::string& t, const std::string& part) {
            std::size_t n = 0;
            for (auto at = t.find(part); at != std::string::npos; at = t.find(part, at + 1))
                ++n;
            return n;
        };
        if (details) {
            // Far more than the limit was written: the newest lines are kept,
            // whole, and the archive holds the ones just before.
            EXPECT_TRUE(archived);
            EXPECT_GT(lines(text, "connect: Connection refused (errno 111)]\n"), 0u) << text;
            EXPECT_GT(lines(old, "connect: Connection refused (errno 111)]\n"), 0u) << old;
            EXPECT_EQ(text.back(), '\n');
            EXPECT_EQ(text.find("run begins"), std::string::npos);
        } else {
            EXPECT_EQ(text.find("HNDL monitor"), std::string::npos) << text;
            EXPECT_NE(text.find("run begins"), std::string::npos) << text;
            EXPECT_FALSE(archived);
        }
    }
}

namespace {

// Lets the reactor run until no check is in progress and no timer is due.
void runToRest(TestReactor& reactor, const std::vector<std::unique_ptr<LineHandler>>& handlers)
{
    ASSERT_TRUE(reactor.runUntil([&] {
        ACE_Timer_Queue* timers = reactor.reactor()->timer_queue();
        const bool due = !timers->is_empty() && timers->earliest_time() <= timers->gettimeofday();
        return !due && std::none_of(handlers.begin(), handlers.end(), [](const auto& h) { return h->check_running(); });
    }));
}

} // namespace

TEST_F(LETCPHandlerBaseTest, MonitorsStartedInACrowdSpreadOverTheInterval)
{
    const int kInterval = 60;
    const int kCount = 20;
    Peer peer({Peer::expect("\r\n"), Peer::send("+OK\r\n")});
    std::vector<std::unique_ptr<LineHandler>> handlers;
    std::vector<LNMonitor*> ms;
    for (int i = 0; i < kCount; ++i) {
        LNMonitor* m = newMonitor(peer.port());
        m->setInterval(kInterval);
        ms.push_back(m);
        handlers.push_back(std::make_unique<LineHandler>(context()));
        handlers.back()->set_monitor(m);
        ASSERT_EQ(handlers.back()->schedule_tick(ACE_Time_Value::zero), 0);
    }
    // Every first tick finds the engine a second behind: a crowd.
    TestClock::advance(ACE_Time_Value(1));
    runToRest(reactor, handlers);
    auto checked = [&](int times) {
        return static_cast<int>(std::count_if(ms.begin(), ms.end(), [&](LNMonitor* m) { return m->statistics().countedChecks() >= times; }));
    };
    ASSERT_EQ(checked(1), kCount);

    // Their second checks come one by one over an interval, from half an
    // interval after the first on, not together.
    std::vector<int> seconds;
    for (int step = 1; step <= 15; ++step) {
        TestClock::advance(ACE_Time_Value(kInterval / 10));
        runToRest(reactor, handlers);
        seconds.push_back(checked(2));
    }
    EXPECT_EQ(seconds[3], 0);
    EXPECT_GT(seconds[9], 0);
    EXPECT_LT(seconds[9], kCount);
    EXPECT_EQ(seconds.back(), kCount);
    // And from then on one interval apart, each on its own phase.
    EXPECT_EQ(checked(3), 0);
}

// A monitor whose phase lay near the start of the interval was checked a
// second time a few milliseconds after its first check (id 610 with 60 s:
// after 44 ms); the second check, with the same colour, hid the first
// result from the window's monitor log.
TEST_F(LETCPHandlerBaseTest, CrowdedMonitorIsNotCheckedAgainAtOnce)
{
    const int kInterval = 60;
    Peer peer({Peer::expect("\r\n"), Peer::send("+OK\r\n")});
    std::vector<std::unique_ptr<LineHandler>> handlers;
    std::vector<LNMonitor*> ms;
    // Ids whose golden-ratio phases lie closest to 0 among the first thousand.
    for (int id : {13, 89, 233, 610}) {
        monitors.push_back(std::make_unique<LNMonitor>(id, &device, "m", MonitorTcp, kInterval));
        LNMonitor* m = monitors.back().get();
        m->setTimeout(5);
        m->setParam("serverPort", std::to_string(peer.port()));
        ms.push_back(m);
        handlers.push_back(std::make_unique<LineHandler>(context()));
        handlers.back()->set_monitor(m);
        ASSERT_EQ(handlers.back()->schedule_tick(ACE_Time_Value::zero), 0);
    }
    TestClock::advance(ACE_Time_Value(1));  // a crowd
    runToRest(reactor, handlers);
    for (LNMonitor* m : ms)
        ASSERT_EQ(m->statistics().countedChecks(), 1) << "monitor " << m->id();

    // Just short of half an interval later, still one check each.
    TestClock::advance(ACE_Time_Value(kInterval / 2 - 1));
    runToRest(reactor, handlers);
    for (LNMonitor* m : ms)
        EXPECT_EQ(m->statistics().countedChecks(), 1) << "monitor " << m->id();
    // Within the next interval, the second.
    TestClock::advance(ACE_Time_Value(kInterval));
    runToRest(reactor, handlers);
    for (LNMonitor* m : ms)
        EXPECT_EQ(m->statistics().countedChecks(), 2) << "monitor " << m->id();
}

TEST_F(LETCPHandlerBaseTest, MonitorOnItsOwnChecksOneIntervalLater)
{
    Peer peer({Peer::expect("\r\n"), Peer::send("+OK\r\n")});
    std::vector<std::unique_ptr<LineHandler>> handlers;
    LNMonitor* m = newMonitor(peer.port());
    m->setInterval(60);
    handlers.push_back(std::make_unique<LineHandler>(context()));
    handlers.back()->set_monitor(m);
    ASSERT_EQ(handlers.back()->schedule_tick(ACE_Time_Value::zero), 0);
    runToRest(reactor, handlers);
    ASSERT_EQ(m->statistics().countedChecks(), 1);
    TestClock::advance(ACE_Time_Value(59));
    runToRest(reactor, handlers);
    EXPECT_EQ(m->statistics().countedChecks(), 1);
    TestClock::advance(ACE_Time_Value(2));
    runToRest(reactor, handlers);
    EXPECT_EQ(m->statistics().countedChecks(), 2);
}
