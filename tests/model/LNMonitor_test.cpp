#include "model/LNMonitor.h"

#include "model/LNDevice.h"
#include "support/TestAction.h"

#include <ace/Thread_Manager.h>
#include <gtest/gtest.h>

#include <chrono>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

int colorOf(char c)
{
    switch (c) {
    case 'G': return ColorGreen;
    case 'R': return ColorRed;
    case 'B': return ColorBlack;
    default: return ColorGray;
    }
}

// What the engine does with a check's result, in its order.
void deliver(LNMonitor& m, int color)
{
    m.changeResult([&](LNMonitor::Result& r) {
        r.colorChanged = r.color != color;
        r.unchanged = !r.colorChanged;
        r.color = color;
        r.runState = RunScheduled;
    });
    m.updateStatistics();
    m.fireActions();
}

struct Rule
{
    const char* name;
    const char* colors;  // the action fires on these
    int after;
    bool repeatedly;
    bool onstartup;
    bool enabled;
    const char* results;      // one letter per check
    std::vector<int> fires;   // 1-based checks that fire the action
    int firings;              // the monitor's count afterwards
};

} // namespace

TEST(LNMonitor, FireActionsFollowsTheRules)
{
    const Rule rules[] = {
        {"after 1 fires on the change only", "R", 1, false, false, true, "RRGRR", {4}, 3},
        {"first result may fire with onstartup", "R", 1, false, true, true, "RRGRR", {1, 4}, 4},
        {"after 1 repeatedly fires on every red", "R", 1, true, false, true, "RRGR", {2, 4}, 2},
        {"after 2: the second in a row", "R", 2, false, false, true, "RRGRR", {2, 5}, 2},
        {"after 3 once", "R", 3, false, false, true, "RRRRRRR", {3}, 1},
        {"after 3 repeatedly every third", "R", 3, true, false, true, "RRRRRRRRR", {3, 6, 9}, 3},
        {"a run restarts when the colour changes", "G", 2, false, true, true, "RGGRGG", {3, 6}, 2},
        {"two colours", "GR", 1, false, true, true, "GRRGB", {1, 2, 4}, 4},
        {"black", "B", 1, false, true, true, "GBBG", {2}, 2},
        {"gray results never fire", "GRB", 1, true, true, true, "..", {}, 0},
        {"disabled", "R", 1, true, true, false, "RRR", {}, 0},
        {"after 0 counts as 1", "R", 0, false, true, true, "RRGR", {1, 4}, 3},
        {"after 0 repeatedly", "R", 0, true, true, true, "RRR", {1, 2, 3}, 3},
        {"negative after counts as 1", "R", -4, false, true, true, "RR", {1}, 2},
    };
    for (const Rule& r : rules) {
        SCOPED_TRACE(r.name);
        LNMonitor m(1, nullptr, "M", MonitorIcmp, 60);
        TestAction* a = TestAction::make(&m);
        a->setCountOnly(true);
        const std::string colors = r.colors;
        a->setGreen(colors.find('G') != std::string::npos);
        a->setRed(colors.find('R') != std::string::npos);
        a->setBlack(colors.find('B') != std::string::npos);
        a->setAfter(r.after);
        a->setRepeatedly(r.repeatedly);
        a->setOnstartup(r.onstartup);
        a->setEnabled(r.enabled);
        ASSERT_TRUE(m.addAction(a));

        std::vector<int> fires;
        const std::string results = r.results;
        for (std::size_t i = 0; i < results.size(); ++i) {
            const int before = a->fired();
            deliver(m, colorOf(results[i]));
            if (a->fired() != before)
                fires.push_back(static_cast<int>(i) + 1);
        }
        EXPECT_EQ(fires, r.fires);
        EXPECT_EQ(m.statistics().firings, r.firings);
    }
}

TEST(LNMonitor, WithoutActionsFiringChangesNothing)
{
    LNMonitor m(1, nullptr, "M", MonitorIcmp, 60);
    deliver(m, ColorRed);
    deliver(m, ColorGreen);
    EXPECT_EQ(m.statistics().firings, 0);
}

TEST(LNMonitor, ServicePortAndAddress)
{
    struct Case { const char* name; int kind; const char* request; const char* serverPort; int port; };
    const Case cases[] = {
        {"HTTP request names the port", MonitorHttp, "http://host:8080/x", "80", 8080},
        {"HTTP request without a port", MonitorHttp, "http://host/x", "81", 81},
        {"HTTP colons of the path and query are no port", MonitorHttp, "http://host/a:1/b?at=10:30", "81", 81},
        {"HTTP page without a host", MonitorHttp, "/page:8080", "81", 81},
        {"HTTP user before the host", MonitorHttp, "http://user:1234@host:8080/", "80", 8080},
        {"TCP host and port", MonitorTcp, "host:2222", "22", 2222},
        {"SMTP uses serverPort", MonitorSmtp, "host:99", "25", 25},
        {"Telnet", MonitorTelnet, "", "23", 23},
        {"unreadable serverPort", MonitorFtp, "", "ftp", 0},
        {"port beyond range", MonitorFtp, "", "70000", 0},
        {"round trip without a port takes SMTP's", MonitorMailRoundTrip, "", "", 25},
        {"NNTP without a port takes its own", MonitorNntp, "", "news", 119},
        {"DNS without a port takes its own", MonitorDns, "", "0", 53},
        {"DNS with a port", MonitorDns, "", "5353", 5353},
        {"ICMP has none", MonitorIcmp, "host:1", "7", 0},
        {"file check has none", MonitorFileExists, "", "7", 0},
        // A project file without "serverPort": the protocol's own port.
        {"HTTP without serverPort or a port in the URL", MonitorHttp, "http://host/x", nullptr, 80},
        {"HTTP without serverPort, the URL's port", MonitorHttp, "http://host:8080/", nullptr, 8080},
        {"FTP without serverPort", MonitorFtp, "", nullptr, 21},
        {"SMTP without serverPort", MonitorSmtp, "", nullptr, 25},
        {"POP3 without serverPort", MonitorPop3, "", nullptr, 110},
        {"IMAP without serverPort", MonitorImap, "", nullptr, 143},
        {"Telnet without serverPort", MonitorTelnet, "", nullptr, 23},
        {"TCP without a port anywhere has none", MonitorTcp, "", nullptr, 0},
    };
    LNDevice d(2, nullptr, "D", "127.0.0.1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LNMonitor m(3, &d, "M", c.kind, 60);
        m.setParam("request", c.request);
        if (c.serverPort != nullptr)
            m.setParam("serverPort", c.serverPort);
        EXPECT_EQ(m.servicePort(), c.port);
        EXPECT_EQ(m.params().count("serverPort"), c.serverPort != nullptr ? 1u : 0u);
        const ACE_INET_Addr a = m.getAddress();
        EXPECT_EQ(a.get_port_number(), c.port);
        EXPECT_STREQ(a.get_host_addr(), "127.0.0.1");
    }
}

TEST(LNMonitor, MonitorWithoutDeviceHasNoAddress)
{
    LNMonitor m(1, nullptr, "M", MonitorTcp, 60);
    m.setParam("serverPort", "80");
    EXPECT_EQ(m.ipAddress(), "");
    EXPECT_EQ(m.getAddress().get_port_number(), 80);
    EXPECT_STREQ(m.getAddress().get_host_addr(), "0.0.0.0");
    const LNActionSource s = m.actionSource();
    EXPECT_TRUE(s.hasMonitor);
    EXPECT_FALSE(s.hasDevice);
    EXPECT_EQ(s.deviceName, "");
}

TEST(LNMonitor, Parameters)
{
    LNMonitor m(1, nullptr, "M", MonitorTcp, 60);
    EXPECT_EQ(m.getParam("never"), "");
    // A read adds nothing the project would save.
    EXPECT_EQ(m.params().count("never"), 0u);
    m.setParam("k", "1");
    m.setParam("k", "2");
    EXPECT_EQ(m.getParam("k"), "2");
    EXPECT_EQ(m.params().size(), 1u);
}

// A key the project file lacks reads what the kind's check makes of it, and
// stays missing; a stored value, even an empty one, reads as stored.
TEST(LNMonitor, AMissingParameterReadsItsKindsDefault)
{
    LNMonitor compare(1, nullptr, "M", MonitorFileCompare, 60);
    EXPECT_EQ(compare.getParam("status"), "up");
    EXPECT_EQ(compare.params().count("status"), 0u);
    compare.setParam("status", "down");
    EXPECT_EQ(compare.getParam("status"), "down");
    compare.setParam("status", "");
    EXPECT_EQ(compare.getParam("status"), "");
    // Another kind's default is not this one's.
    LNMonitor tcp(2, nullptr, "T", MonitorTcp, 60);
    EXPECT_EQ(tcp.getParam("status"), "");
    // A monitor that changes kind reads the new kind's.
    tcp.setMonitorKind(MonitorFileExists);
    EXPECT_EQ(tcp.getParam("status"), "up");
}

TEST(LNMonitor, KindNames)
{
    EXPECT_EQ(LNMonitor::kindName(MonitorIcmp), "ICMP-ping");
    EXPECT_EQ(LNMonitor::kindName(MonitorPop3), "POP");
    EXPECT_EQ(LNMonitor::kindName(MonitorFileCrc), "File CRC32");
    for (int k : {-1, 0, 9, 14, 100, 101, 102})
        EXPECT_EQ(LNMonitor::kindName(k), "") << k;
}

TEST(LNMonitor, StatisticsAndHistory)
{
    LNMonitor m(1, nullptr, "M", MonitorIcmp, 30);
    m.changeResult([](LNMonitor::Result& r) { r.responseTime = 5; });
    const platform::SystemTime t1{2024, 5, 0, 6, 10, 0, 0, 0};
    const platform::SystemTime t2{2024, 5, 0, 6, 10, 1, 0, 0};
    for (auto [color, when, tick] : {std::tuple{ColorRed, t1, 100u}, {ColorGreen, t2, 200u}, {ColorGreen, t2, 300u}}) {
        m.setColor(color);
        m.updateStatistics(when, tick);
    }
    LNMonStat s = m.statistics();
    ASSERT_EQ(s.history.size(), 2u);
    EXPECT_EQ(s.history[0], (LNMonStat::TimeColor{1, ColorRed, t1}));
    EXPECT_EQ(s.history[1], (LNMonStat::TimeColor{2, ColorGreen, t2}));
    EXPECT_EQ(s.greenCount, 2);
    EXPECT_EQ(s.redCount, 1);
    EXPECT_EQ(s.intervalSum, 90);
    EXPECT_EQ(s.responseSum, 15);
    EXPECT_EQ(s.firstTick, 100u);
    EXPECT_EQ(s.lastTick, 300u);
    EXPECT_TRUE(s.changed);

    // Emptying the history keeps the counts; the next check starts a new first time.
    m.clearHistory();
    m.setColor(ColorGray);
    m.updateStatistics(t2, 400u);
    s = m.statistics();
    EXPECT_EQ(s.greenCount, 2);
    EXPECT_EQ(s.firstTick, 400u);
    ASSERT_EQ(s.history.size(), 1u);
    EXPECT_EQ(s.history[0].color, ColorGray);
}

TEST(LNMonitor, ActiveColorOnlyWhileInTheEngine)
{
    LNMonitor m(1, nullptr, "M", MonitorIcmp, 30);
    m.setColor(ColorRed);
    for (auto [state, color] : {std::pair{RunStopped, ColorGray}, {RunScheduled, ColorRed}, {RunChecking, ColorRed}, {RunPaused, ColorGray}}) {
        m.setRunState(state);
        EXPECT_EQ(m.getActiveColor(), color) << state;
    }
}

TEST(LNMonitor, Actions)
{
    LNMonitor m(1, nullptr, "M", MonitorIcmp, 30);
    TestAction* a = TestAction::make(&m);
    TestAction* b = TestAction::make(&m);
    a->setName("first");
    b->setName("second");
    EXPECT_TRUE(m.addAction(b));
    EXPECT_TRUE(m.addAction(a));
    EXPECT_FALSE(m.addAction(a));  // same id: the map stays as it was
    EXPECT_EQ(m.actionCount(), 2);
    EXPECT_EQ(m.findAction(b->id()), b);
    EXPECT_TRUE(m.hasActionNamed("second"));
    EXPECT_FALSE(m.hasActionNamed("Second"));
    EXPECT_FALSE(m.hasActionNamed("secon"));

    std::vector<std::string> walked;
    m.firstAction();
    for (int i = 0; i < m.actionCount(); ++i, m.nextAction())
        walked.push_back(m.currentAction()->name());
    EXPECT_EQ(walked, (std::vector<std::string>{"first", "second"}));  // ascending ids

    m.removeAction(a);
    EXPECT_EQ(m.actionCount(), 1);
    EXPECT_EQ(m.findAction(b->id()), b);
    TestAction* stranger = TestAction::make(nullptr);
    m.removeAction(stranger);  // not this monitor's: nothing happens
    EXPECT_EQ(m.actionCount(), 1);
    LNAction::dispose(stranger);
}

// The engine writes results and fires actions, the window reads results and
// statistics, and the GUI edits the monitor, its device and its actions, all
// at once. ThreadSanitizer runs this to prove the locking.
TEST(LNMonitor, EngineWindowAndEditorShareOneMonitor)
{
    LNDevice d(2, nullptr, "D", "127.0.0.1");
    auto* m = new LNMonitor(3, &d, "M", MonitorTcp, 60);
    m->setParam("serverPort", "80");
    std::atomic<int> actionRuns{0};
    const auto work = [&](TestAction& a) {
        std::string text = a.getParam("message");
        a.expandMacros(text);
        a.setResult(text);
        ++actionRuns;
    };
    for (const char* colors : {"R", "GRB"}) {
        TestAction* a = TestAction::make(m, work);
        a->setRed(true);
        a->setGreen(std::string(colors).size() > 1);
        a->setRepeatedly(true);
        a->setOnstartup(true);
        a->setParam("message", "%MONITOR_NAME% on %DEVICE_NAME% is %MONITOR_COLOR%: %RESULT%");
        m->addAction(a);
    }
    const int kChecks = 1500;
    std::atomic<bool> done{false};

    std::thread engine([&] {
        for (int i = 0; i < kChecks; ++i) {
            // Runs of three equal results, so every "after" the editor sets
            // (1 to 3) is reached whatever the threads' pace.
            const int color = 1 + (i / 3) % 3;
            m->changeResult([&](LNMonitor::Result& r) {
                r.runState = RunChecking;
                r.statusText = "Checking";
            });
            (void)m->getParam("serverPort");
            (void)m->servicePort();
            m->changeResult([&](LNMonitor::Result& r) {
                r.colorChanged = r.color != color;
                r.color = color;
                r.responseTime = i;
                r.statusText = "result " + std::to_string(i);
                r.runState = RunScheduled;
            });
            m->updateStatistics();
            m->fireActions();
        }
        done = true;
    });
    std::thread window([&] {
        long seen = 0;
        while (!done) {
            const LNMonitor::Result r = m->result();
            const LNMonStat s = m->statistics();
            seen += static_cast<long>(r.statusText.size() + s.history.size()) + m->getActiveColor();
            seen += static_cast<long>(m->name().size() + m->kindName().size());
            m->setStatisticsChanged(false);
        }
        EXPECT_GE(seen, 0);
    });
    // The GUI thread: dialogs editing in place.
    int round = 0;
    while (!done) {
        ++round;
        m->setParam("serverPort", std::to_string(80 + round % 5));
        m->setParam("request", "host:" + std::to_string(8000 + round % 7));
        m->setName("M" + std::to_string(round % 10));
        m->setInterval(30 + round % 30);
        d.setName("D" + std::to_string(round % 10));
        d.setIpAddress(round % 2 ? "127.0.0.1" : "127.0.0.2");
        for (LNAction* a : m->actionList()) {
            a->setAfter(1 + round % 3);
            a->setParam("message", "%RESULT% " + std::to_string(round));
        }
        if (round % 50 == 0) {
            TestAction* extra = TestAction::make(m, work);
            extra->setBlack(true);
            extra->setOnstartup(true);
            m->addAction(extra);
        } else if (round % 50 == 25) {
            m->removeAction(m->actionList().back());
        }
        if (round % 100 == 0)
            m->clearHistory();
    }
    engine.join();
    window.join();
    // Under a loaded machine the first action thread may not have run yet,
    // and a monitor deleted first takes its pending runs with it.
    for (int i = 0; i < 1000 && actionRuns.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    delete m;  // actions still running free themselves when they end
    ACE_Thread_Manager::instance()->wait();
    EXPECT_GT(actionRuns.load(), 0);
}

TEST(LNMonitor, ActionSourceOfAFiringAddsNoParameter)
{
    for (int kind : {MonitorTcp, MonitorHttp, MonitorFtp, MonitorDns}) {
        SCOPED_TRACE(kind);
        LNMonitor m(1, nullptr, "M", kind, 60);
        m.actionSource();
        EXPECT_TRUE(m.params().empty());
    }
}
