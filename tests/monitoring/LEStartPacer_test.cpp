// Checks that fall due together start spread out, a thousand a second to
// each host they go to (all its services together), whichever way they fell
// due: handed to the engine, resumed, checked now, refreshed, or left
// overdue while the engine stood still; checks to different hosts start
// side by side, and a small server never meets more of the crowd at once
// than it takes. The engine's clock is held, so it moves only as the test
// moves it; each check that begins says so in a message, which the test
// waits for.
#include "monitoring/LEStartPacer.h"

#include "common/LCMaintainLog.h"
#include "monitoring/LETCPLoad.h"

#include "model/LNDevice.h"
#include "model/LNEnums.h"
#include "model/LNMonitor.h"

#include "support/EngineTest.h"
#include "TempDir.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Begun checks, of either side: a TCP check's begin and a thread-based
// check's start (at its tick, or when a slot came free); of one monitor, or
// of any with -1.
int begunChecks(const RecordingSink& sink, int monitorId = -1)
{
    return sink.count(LEMessageSink::WM_MONITOR_REFRESH, "HNDL: probe_begin..", monitorId) +
           sink.count(LEMessageSink::WM_MONITOR_REFRESH, "HNDL: handle_timeout..", monitorId) +
           sink.count(LEMessageSink::WM_MONITOR_REFRESH, "HNDL: finish_notice..", monitorId);
}

constexpr long kSpacingMsec = LEStartPacer::kSpacingUsec / 1000;

} // namespace

class StartPacerTest : public EngineTest
{
protected:
    // Monitors of both sides, to two hosts: TCP checks of two loopback
    // peers (two services of one host, 127.0.0.1), and file checks of a
    // device by another name.
    void makeMonitors(int perService)
    {
        file.write("here.txt", "x");
        services.resize(2);
        for (int i = 0; i < perService; ++i)
            services[0].push_back(tcpMonitor(peer.port()));
        for (int i = 0; i < perService; ++i)
            services[0].push_back(tcpMonitor(otherPeer.port()));
        for (int i = 0; i < perService; ++i) {
            LNMonitor* m = monitor(MonitorFileExists, 0, 5, 3600, "localhost");
            m->setParam("name", file.file("here.txt"));
            m->setParam("what", "exist");
            services[1].push_back(m);
        }
        for (const auto& service : services)
            for (LNMonitor* m : service) {
                m->setInterval(60);
                crowd.push_back(m);
            }
    }

    bool allCounted(int checks)
    {
        return sink.waitUntil([&] {
            return std::all_of(crowd.begin(), crowd.end(),
                               [&](LNMonitor* m) { return m->statistics().countedChecks() >= checks; });
        });
    }

    // Returns once the engine has dealt with everything due at the clock's
    // time: two requests in turn, since the engine takes the requests
    // queued when a pass begins and then dispatches every timer that is due,
    // so the second is taken only after a whole pass at this time.
    void settle()
    {
        int value = 0;
        ASSERT_TRUE(waitFuture(proxy->start_engine(), value));
        ASSERT_TRUE(waitFuture(proxy->start_engine(), value));
    }

    // Checks begun so far, per monitor of the crowd.
    std::vector<int> begunPerMonitor() const
    {
        std::vector<int> begun;
        for (LNMonitor* m : crowd)
            begun.push_back(begunChecks(sink, m->id()));
        return begun;
    }

    // The crowd has just fallen due at the held clock's time: the checks to
    // each host begin one per spacing from then on, the first at once,
    // every host's side by side, and every one has begun once the clock has
    // moved by one spacing per check of the busiest host. The clock moves
    // in steps; at each, the checks due by then have begun (a TCP check may
    // wait for one of its host's crowd to end, which takes no time on the
    // engine's clock) and no more (the engine's timers fire up to a
    // millisecond early, and count whole milliseconds).
    void expectSpread(const std::vector<int>& begunBefore)
    {
        std::size_t largest = 0;
        for (const auto& service : services)
            largest = std::max(largest, service.size());
        const long windowMsec = static_cast<long>(largest) * kSpacingMsec;
        const long stepMsec = std::max<long>(1, windowMsec / 8);
        for (long at = 0;; at += stepMsec) {
            const long stand = std::min(at, windowMsec);
            SCOPED_TRACE("clock moved by " + std::to_string(stand) + " ms");
            ASSERT_NO_FATAL_FAILURE(settle());
            const auto begunOf = [&](const std::vector<int>& now, std::size_t host) {
                std::size_t k = 0;
                for (std::size_t h = 0; h < host; ++h)
                    k += services[h].size();
                long begun = 0;
                for (std::size_t i = 0; i < services[host].size(); ++i, ++k)
                    begun += now[k] - begunBefore[k];
                return begun;
            };
            sink.waitUntil([&] {
                const std::vector<int> now = begunPerMonitor();
                for (std::size_t h = 0; h < services.size(); ++h)
                    if (begunOf(now, h) < std::min<long>(static_cast<long>(services[h].size()), stand / kSpacingMsec + 1))
                        return false;
                return true;
            });
            const std::vector<int> now = begunPerMonitor();
            for (std::size_t h = 0; h < services.size(); ++h) {
                SCOPED_TRACE("host " + std::to_string(h));
                const long total = static_cast<long>(services[h].size());
                const long begun = begunOf(now, h);
                EXPECT_GE(begun, std::min<long>(total, stand / kSpacingMsec + 1));
                EXPECT_LE(begun, std::min<long>(total, (stand + 2) / kSpacingMsec + 1));
            }
            if (stand == windowMsec)
                break;
            TestClock::advance(ACE_Time_Value(0, std::min(stepMsec, windowMsec - at) * 1000));
        }
        const std::vector<int> after = begunPerMonitor();
        for (std::size_t k = 0; k < crowd.size(); ++k)
            EXPECT_EQ(after[k] - begunBefore[k], 1) << "monitor " << crowd[k]->id();
    }

    ScriptedPeer peer{{ScriptedPeer::expect("\r\n"), ScriptedPeer::send("ok\r\n")}};
    ScriptedPeer otherPeer{{ScriptedPeer::expect("\r\n"), ScriptedPeer::send("ok\r\n")}};
    TempDir file;
    std::vector<std::vector<LNMonitor*>> services;  // per host
    std::vector<LNMonitor*> crowd;  // the hosts' monitors in turn
};

// Every route by which many checks fall due at once passes the pacer. Each
// case starts from monitors that have had their first checks, all spread.
TEST_F(StartPacerTest, ChecksDueTogetherStartSpreadOverTheirWindowOnEveryRoute)
{
    makeMonitors(40);
    TestClock::Held held;
    struct Route
    {
        const char* name;
        std::function<void()> fallDue;
    };
    const Route routes[] = {
        {"a stall of the engine: every tick overdue at once",
         [] { TestClock::advance(ACE_Time_Value(150)); }},
        {"resume all",
         [this] {
             for (LNMonitor* m : crowd)
                 proxy->pause_handler(m);
             for (LNMonitor* m : crowd)
                 ASSERT_TRUE(waitForState(m, RunPaused));
             for (LNMonitor* m : crowd)
                 proxy->run_handler(m);
         }},
        {"check all now",
         [this] {
             for (LNMonitor* m : crowd)
                 proxy->checknow_handler(m);
         }},
        {"every monitor refreshed after an edit",
         [this] {
             for (LNMonitor* m : crowd)
                 proxy->refresh_handler(m);
         }},
    };

    // The project handed to the engine: every first check due at once.
    {
        SCOPED_TRACE("the project handed over");
        const std::vector<int> before = begunPerMonitor();
        for (LNMonitor* m : crowd)
            proxy->add_handler(m, true);
        expectSpread(before);
        ASSERT_TRUE(allCounted(1));
    }
    int checks = 1;
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        // Past every tick of the crowd's last spread (the next ones come a
        // phase of each monitor's own later), then quiet.
        const std::vector<int> before = begunPerMonitor();
        route.fallDue();
        expectSpread(before);
        ASSERT_TRUE(allCounted(++checks));
    }
}

// Two services of one small server, each refusing a connection beyond
// fifteen from one address (as an FTP server's per-address limit does, or
// a web server with few workers): a crowd of their monitors due at once, at
// start and after a stall of the engine, begins within its window and ends
// green, none refused.
TEST_F(StartPacerTest, ASmallServerMeetsNoMoreOfACrowdThanItTakes)
{
    constexpr int kServerLimit = 15;
    const int perService = 150;
    peer.refuseBeyond(kServerLimit);
    otherPeer.refuseBeyond(kServerLimit);
    services.resize(1);
    for (int i = 0; i < perService; ++i) {
        services[0].push_back(tcpMonitor(peer.port()));
        services[0].push_back(tcpMonitor(otherPeer.port()));
    }
    for (LNMonitor* m : services[0]) {
        m->setInterval(60);
        crowd.push_back(m);
    }
    TestClock::Held held;
    const long windowMsec = static_cast<long>(crowd.size()) * kSpacingMsec;
    struct Route
    {
        const char* name;
        std::function<void()> fallDue;
    };
    const Route routes[] = {
        {"the project handed over",
         [this] {
             for (LNMonitor* m : crowd)
                 proxy->add_handler(m, true);
         }},
        {"a stall of the engine", [] { TestClock::advance(ACE_Time_Value(150)); }},
    };
    int checks = 0;
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        const std::vector<int> before = begunPerMonitor();
        route.fallDue();
        ++checks;
        // Many turns fall due at each step of the clock, as they do when
        // the engine comes to them late; the clock stops at the window's
        // end, and every check begins and ends there.
        for (long at = 0; at < windowMsec; at += 50) {
            ASSERT_NO_FATAL_FAILURE(settle());
            TestClock::advance(ACE_Time_Value(0, std::min<long>(50, windowMsec - at) * 1000));
        }
        ASSERT_NO_FATAL_FAILURE(settle());
        ASSERT_TRUE(allCounted(checks)) << peer.refused() << " and " << otherPeer.refused() << " refused";
        const std::vector<int> after = begunPerMonitor();
        for (std::size_t k = 0; k < crowd.size(); ++k) {
            EXPECT_EQ(after[k] - before[k], 1) << "monitor " << crowd[k]->id();
            EXPECT_EQ(crowd[k]->color(), ColorGreen) << "monitor " << crowd[k]->id() << ": " << crowd[k]->statusText();
        }
        EXPECT_EQ(peer.refused(), 0);
        EXPECT_EQ(otherPeer.refused(), 0);
        EXPECT_LE(peer.mostOpen() + otherPeer.mostOpen(), 2 * LEStartPacer::kHostInFlight);
        EXPECT_LE(peer.mostOpen(), kServerLimit);
    }
}

// After a stall the overdue crowd is paced, and so is every round after
// it: the ticks the stall piled up fired in one moment, and one interval on
// they must not come back as one burst of ordinary ticks, which nothing
// holds back. The small server of the test above meets neither the
// catch-up nor the next round beyond what it takes.
TEST_F(StartPacerTest, TheRoundAfterAStallsCatchUpIsSpreadToo)
{
    constexpr int kServerLimit = 15;
    const int perService = 150;
    peer.refuseBeyond(kServerLimit);
    otherPeer.refuseBeyond(kServerLimit);
    services.resize(1);
    for (int i = 0; i < perService; ++i) {
        services[0].push_back(tcpMonitor(peer.port()));
        services[0].push_back(tcpMonitor(otherPeer.port()));
    }
    const int interval = 60;
    for (LNMonitor* m : services[0]) {
        m->setInterval(interval);
        crowd.push_back(m);
    }
    TestClock::Held held;
    const long windowMsec = static_cast<long>(crowd.size()) * kSpacingMsec;
    // The clock moves by the pacer's window in 50 ms steps, as the engine
    // comes to many turns late; every check of the crowd begins there.
    const auto runThroughWindow = [&] {
        for (long at = 0; at < windowMsec; at += 50) {
            ASSERT_NO_FATAL_FAILURE(settle());
            TestClock::advance(ACE_Time_Value(0, std::min<long>(50, windowMsec - at) * 1000));
        }
        ASSERT_NO_FATAL_FAILURE(settle());
    };
    for (LNMonitor* m : crowd)
        proxy->add_handler(m, true);
    ASSERT_NO_FATAL_FAILURE(runThroughWindow());
    ASSERT_TRUE(allCounted(1));

    // The stall, and its catch-up.
    const std::vector<int> beforeStall = begunPerMonitor();
    TestClock::advance(ACE_Time_Value(150));
    ASSERT_NO_FATAL_FAILURE(runThroughWindow());
    ASSERT_TRUE(allCounted(2)) << peer.refused() << " and " << otherPeer.refused() << " refused";
    const std::vector<int> afterCatchUp = begunPerMonitor();
    for (std::size_t k = 0; k < crowd.size(); ++k)
        EXPECT_EQ(afterCatchUp[k] - beforeStall[k], 1) << "monitor " << crowd[k]->id();
    EXPECT_EQ(peer.refused() + otherPeer.refused(), 0);

    // Every later tick fires where it falls due, a second at a time, for an
    // interval and a half and the catch-up's window: no step of the clock
    // finds more of the crowd due than the server takes at once, and every
    // monitor is checked again.
    const auto begunInAll = [this] {
        long total = 0;
        for (int begun : begunPerMonitor())
            total += begun;
        return total;
    };
    long mostInAStep = 0;
    for (int second = 0; second < interval * 3 / 2 + 2; ++second) {
        const long before = begunInAll();
        TestClock::advance(ACE_Time_Value(1));
        ASSERT_NO_FATAL_FAILURE(settle());
        mostInAStep = std::max(mostInAStep, begunInAll() - before);
    }
    ASSERT_TRUE(allCounted(3)) << peer.refused() << " and " << otherPeer.refused() << " refused";
    const std::vector<int> after = begunPerMonitor();
    for (std::size_t k = 0; k < crowd.size(); ++k) {
        EXPECT_GE(after[k] - afterCatchUp[k], 1) << "monitor " << crowd[k]->id();
        EXPECT_EQ(crowd[k]->color(), ColorGreen) << "monitor " << crowd[k]->id() << ": " << crowd[k]->statusText();
    }
    EXPECT_LE(mostInAStep, kServerLimit);
    EXPECT_EQ(peer.refused(), 0);
    EXPECT_EQ(otherPeer.refused(), 0);
    EXPECT_LE(peer.mostOpen(), kServerLimit);
    EXPECT_LE(otherPeer.mostOpen(), kServerLimit);
}

// A crowd to a host that never answers, in two ways. One that never takes a
// connection holds no places: a check whose connect is still pending after
// a short wait gives its place up and goes on under its own time-out, so the
// crowd's checks begin a few more at each such wait and every one ends red
// in its own time-out, long before a few per time-out would have. One that
// takes connections and then says nothing keeps its places: its connected
// checks never outnumber the places, so the crowd begins a few per
// time-out. Either way each check's time-out counts from its own start.
TEST_F(StartPacerTest, AHostThatNeverAnswersHoldsPlacesOnlyForTheConnectionsItTook)
{
    constexpr int kTimeout = 5;
    struct Host
    {
        const char* name;
        ScriptedPeer::Mode mode;
        int crowdSize;
        bool placesFreed;  // after a quiet wait, or only when a check ends
        std::string status;
    };
    const Host hosts[] = {
        {"never takes a connection", ScriptedPeer::Mode::NeverAccept, 5 * LEStartPacer::kHostInFlight, true,
         "Connect timed out."},
        {"takes connections and says nothing", ScriptedPeer::Mode::Serve, 3 * LEStartPacer::kHostInFlight, false,
         "Connected, but no answer within " + std::to_string(kTimeout) + " s."},
    };
    const ACE_Time_Value quiet(0, LEStartPacer::kQuietPeerUsec);
    const long quietPerTimeout = kTimeout * 1000000L / LEStartPacer::kQuietPeerUsec;
    TestClock::Held held;
    for (const Host& h : hosts) {
        SCOPED_TRACE(h.name);
        ScriptedPeer host({ScriptedPeer::silent()}, h.mode);
        services.assign(1, {});
        crowd.clear();
        for (int i = 0; i < h.crowdSize; ++i) {
            LNMonitor* m = tcpMonitor(host.port(), kTimeout);
            m->setInterval(3600);
            services[0].push_back(m);
            crowd.push_back(m);
        }
        const auto begun = [this] {
            int total = 0;
            for (int b : begunPerMonitor())
                total += b;
            return total;
        };
        for (LNMonitor* m : crowd)
            proxy->add_handler(m, true);
        ASSERT_NO_FATAL_FAILURE(settle());
        // Past every turn of the crowd: the first places are taken.
        TestClock::advance(ACE_Time_Value(0, h.crowdSize * LEStartPacer::kSpacingUsec));
        ASSERT_NO_FATAL_FAILURE(settle());
        ASSERT_TRUE(sink.waitUntil([&] { return begun() >= LEStartPacer::kHostInFlight; }));
        EXPECT_EQ(begun(), LEStartPacer::kHostInFlight);
        if (h.mode == ScriptedPeer::Mode::Serve) {
            ASSERT_TRUE(host.waitForConnections(LEStartPacer::kHostInFlight));
        }
        // One quiet wait after another: the begun checks grow by a host's
        // places at each, or stay until the first time-outs.
        int expected = LEStartPacer::kHostInFlight;
        for (long step = 1; expected < h.crowdSize; ++step) {
            SCOPED_TRACE(std::to_string(step) + " quiet waits on");
            TestClock::advance(quiet);
            ASSERT_NO_FATAL_FAILURE(settle());
            if (h.placesFreed || step % quietPerTimeout == 0)
                expected += LEStartPacer::kHostInFlight;
            ASSERT_TRUE(sink.waitUntil([&] { return begun() >= expected; })) << begun() << " begun";
            if (h.mode == ScriptedPeer::Mode::Serve) {
                ASSERT_TRUE(host.waitForConnections(expected));
            }
            EXPECT_EQ(begun(), expected);
            ASSERT_LE(step, h.crowdSize / LEStartPacer::kHostInFlight * quietPerTimeout);
        }
        // Every check ends at its own time-out: the clock moves on by one.
        for (long at = 0; at < kTimeout * 1000000L; at += LEStartPacer::kQuietPeerUsec) {
            TestClock::advance(quiet);
            ASSERT_NO_FATAL_FAILURE(settle());
        }
        ASSERT_TRUE(allCounted(1));
        for (LNMonitor* m : crowd) {
            const LNMonitor::Result r = m->result();
            EXPECT_EQ(r.color, ColorRed) << "monitor " << m->id();
            EXPECT_EQ(r.statusText, h.status) << "monitor " << m->id();
            EXPECT_GE(r.responseTime, kTimeout * 1000) << "monitor " << m->id();
            EXPECT_LE(r.responseTime, kTimeout * 1000 + LEStartPacer::kQuietPeerUsec / 1000) << "monitor " << m->id();
        }
        EXPECT_EQ(begun(), h.crowdSize);
        if (h.mode == ScriptedPeer::Mode::Serve) {
            EXPECT_EQ(host.connections(), h.crowdSize);
        }
        for (LNMonitor* m : crowd)
            proxy->remove_handler(m, 0);
        ASSERT_NO_FATAL_FAILURE(settle());
    }
}

// A server that takes every connection at once but answers only a second
// later (and then closes), and resets one beyond the places a host has:
// the crowd's checks
// that it took keep their places while it thinks, however long the
// engine's clock runs on meanwhile, so it never has more of them connected
// than that, and every check ends green.
TEST_F(StartPacerTest, AServerSlowToItsFirstByteNeverHasMoreOfACrowdConnectedThanItsPlaces)
{
    ScriptedPeer slow({ScriptedPeer::expect("\r\n"), ScriptedPeer::pause(std::chrono::seconds(1)), ScriptedPeer::send("ok\r\n"),
                       ScriptedPeer::close()});
    slow.refuseBeyond(LEStartPacer::kHostInFlight);
    const int count = 3 * LEStartPacer::kHostInFlight;
    services.resize(1);
    for (int i = 0; i < count; ++i) {
        LNMonitor* m = tcpMonitor(slow.port(), 30);
        m->setInterval(3600);
        services[0].push_back(m);
        crowd.push_back(m);
    }
    TestClock::Held held;
    for (LNMonitor* m : crowd)
        proxy->add_handler(m, true);
    ASSERT_NO_FATAL_FAILURE(settle());
    TestClock::advance(ACE_Time_Value(0, count * LEStartPacer::kSpacingUsec));
    ASSERT_NO_FATAL_FAILURE(settle());
    ASSERT_TRUE(slow.waitForConnections(LEStartPacer::kHostInFlight));
    // While the server thinks, the engine's clock runs on by several quiet
    // waits.
    for (int i = 0; i < 4; ++i) {
        TestClock::advance(ACE_Time_Value(0, LEStartPacer::kQuietPeerUsec));
        ASSERT_NO_FATAL_FAILURE(settle());
    }
    ASSERT_TRUE(allCounted(1)) << slow.refused() << " refused";
    for (LNMonitor* m : crowd)
        EXPECT_EQ(m->color(), ColorGreen) << "monitor " << m->id() << ": " << m->statusText();
    EXPECT_EQ(slow.refused(), 0);
    EXPECT_EQ(slow.connections(), count);
    EXPECT_LE(slow.mostOpen(), LEStartPacer::kHostInFlight);
}

// A check under way while the engine stands still (a stopped process, a
// suspended computer) finds its time-out long past when the engine runs
// again; that says nothing of the service. It begins again with its whole
// time-out from then, and is judged by that, once.
TEST_F(StartPacerTest, ACheckCaughtByAStallHasItsTimeOutAgainFromWhenTheEngineRuns)
{
    constexpr int kTimeout = 5;
    ScriptedPeer silentHost({ScriptedPeer::expect("\r\n"), ScriptedPeer::silent()});
    LNMonitor* m = tcpMonitor(silentHost.port(), kTimeout);
    m->setInterval(3600);
    TestClock::Held held;
    proxy->add_handler(m, true);
    ASSERT_TRUE(silentHost.waitForReceived(0, "\r\n"));
    ASSERT_TRUE(waitForState(m, RunChecking));

    TestClock::advance(ACE_Time_Value(150));
    ASSERT_NO_FATAL_FAILURE(settle());
    ASSERT_TRUE(silentHost.waitForConnections(2)) << m->statusText();
    ASSERT_TRUE(silentHost.waitForReceived(1, "\r\n"));
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_EQ(m->statistics().countedChecks(), 0) << m->statusText();
    EXPECT_EQ(m->runState(), RunChecking);
    const std::vector<LEMessage> sent = sink.messagesFor(m->id());
    EXPECT_TRUE(std::none_of(sent.begin(), sent.end(),
                             [](const LEMessage& msg) { return msg.message == LEMessageSink::WM_MONITOR_RESULT; }));

    // Its own time-out, counted from the engine's return, ends it; once.
    TestClock::advance(ACE_Time_Value(kTimeout - 1));
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_EQ(m->statistics().countedChecks(), 0);
    TestClock::advance(ACE_Time_Value(1));
    ASSERT_TRUE(waitForChecks(m, 1));
    const LNMonitor::Result r = m->result();
    EXPECT_EQ(r.color, ColorRed);
    EXPECT_EQ(r.statusText, "Connected, but no answer within " + std::to_string(kTimeout) + " s.");
    EXPECT_EQ(r.responseTime, kTimeout * 1000);
    EXPECT_EQ(silentHost.connections(), 2);
}

// The maintain log's line for a stall counts every check the stall made
// late, of both sides, in one line: the minute's report falls due during
// the stall itself, while most of the overdue checks still wait for their
// turns.
class StallReportTest : public StartPacerTest
{
protected:
    // Open before the engine starts, so its thread writes there too.
    void SetUp() override
    {
        LCMaintainLog::instance()->open(logDir.file("maintain.log"));
        StartPacerTest::SetUp();
    }
    void TearDown() override
    {
        StartPacerTest::TearDown();
        LCMaintainLog::instance()->close();
    }

    std::vector<std::string> behindLines() const
    {
        const std::string log = logDir.read("maintain.log");
        std::vector<std::string> said;
        for (std::size_t at = log.find("ENGINE behind"); at != std::string::npos; at = log.find("ENGINE behind", at + 1))
            said.push_back(log.substr(at, log.find('\n', at) - at));
        return said;
    }

    TempDir logDir;
};

TEST_F(StallReportTest, EveryCheckAStallMadeLateIsCountedInOneLine)
{
    makeMonitors(40);
    TestClock::Held held;
    // The first checks: paced, but none late (their turn is when they are
    // due).
    {
        const std::vector<int> before = begunPerMonitor();
        for (LNMonitor* m : crowd)
            proxy->add_handler(m, true);
        expectSpread(before);
        ASSERT_TRUE(allCounted(1));
    }
    EXPECT_TRUE(behindLines().empty());

    // The engine stands still for longer than a minute and more than an
    // interval: every monitor's tick and the minute's report are overdue.
    {
        const std::vector<int> before = begunPerMonitor();
        TestClock::advance(ACE_Time_Value(150));
        expectSpread(before);
        ASSERT_TRUE(allCounted(2));
    }
    const auto runOn = [this](long msec, long stepMsec) {
        for (long at = 0; at < msec; at += stepMsec) {
            TestClock::advance(ACE_Time_Value(0, stepMsec * 1000));
            settle();
        }
    };
    // Quiet again, for longer than the wait that tells the spell ended and
    // less than the next minute.
    runOn(10000, 500);

    const std::vector<std::string> said = behindLines();
    ASSERT_EQ(said.size(), 1u) << logDir.read("maintain.log");
    const std::string expected = "ENGINE behind: " + std::to_string(crowd.size()) + " checks began more than " +
                                 std::to_string(LETCPLoad::kLateMsec) + " ms late";
    EXPECT_EQ(said[0].substr(0, expected.size()), expected) << said[0];
}

// A slow start (a crowd to a host that never takes a connection, most of it
// waiting for places) and then a stall in one span of the log: each monitor counts
// once in the line, which names the span it covers and counts the checks
// that waited for their host's places.
TEST_F(StallReportTest, AMonitorCountsOnceInALineThatSaysItsSpanAndWhatWaited)
{
    constexpr int kTimeout = 5;
    ScriptedPeer silentHost({ScriptedPeer::silent()}, ScriptedPeer::Mode::NeverAccept);
    const int count = 5 * LEStartPacer::kHostInFlight;
    services.resize(1);
    for (int i = 0; i < count; ++i) {
        LNMonitor* m = tcpMonitor(silentHost.port(), kTimeout);
        m->setInterval(60);
        services[0].push_back(m);
        crowd.push_back(m);
    }
    TestClock::Held held;
    long movedMsec = 0;
    const auto walk = [&](int checks) {
        // Half a second at a time, as long as checks remain to end.
        for (int step = 0; step < 60 && !std::all_of(crowd.begin(), crowd.end(), [&](LNMonitor* m) {
                                return m->statistics().countedChecks() >= checks;
                            });
             ++step) {
            TestClock::advance(ACE_Time_Value(0, LEStartPacer::kQuietPeerUsec));
            movedMsec += LEStartPacer::kQuietPeerUsec / 1000;
            settle();
        }
    };
    for (LNMonitor* m : crowd)
        proxy->add_handler(m, true);
    walk(1);
    ASSERT_TRUE(allCounted(1));
    EXPECT_TRUE(behindLines().empty());

    TestClock::advance(ACE_Time_Value(150));
    movedMsec += 150000;
    walk(2);
    ASSERT_TRUE(allCounted(2));
    // Quiet again, for longer than the wait that tells the spell ended and
    // less than the next minute.
    for (int step = 0; step < 20; ++step) {
        TestClock::advance(ACE_Time_Value(0, 500000));
        movedMsec += 500;
        settle();
    }

    const std::vector<std::string> said = behindLines();
    ASSERT_EQ(said.size(), 1u) << logDir.read("maintain.log");
    const std::string head = "ENGINE behind: " + std::to_string(count) + " checks began more than " +
                             std::to_string(LETCPLoad::kLateMsec) + " ms late in the last ";
    ASSERT_EQ(said[0].substr(0, head.size()), head) << said[0];
    // The span: from the engine's start to the line, longer than the stall.
    const long seconds = std::atol(said[0].c_str() + head.size());
    EXPECT_GE(seconds, 150) << said[0];
    EXPECT_LE(seconds * 1000, movedMsec + 500 + 60000) << said[0];
    EXPECT_EQ(said[0].substr(head.size() + std::to_string(seconds).size(), 4), " s, ") << said[0];
    const std::string upTo = "; up to ";
    const std::size_t at = said[0].find(upTo);
    ASSERT_NE(at, std::string::npos) << said[0];
    EXPECT_GE(std::atol(said[0].c_str() + at + upTo.size()), count - LEStartPacer::kHostInFlight) << said[0];
}

// The pacer's own reckoning: one turn per spacing from the first ask on,
// for each destination on its own; turns not taken by then are never given
// twice; a destination whose crowd has gone starts at once again, also
// after the table of destinations has been swept; and a repeating tick that
// comes late skips the times it missed as the reactor does.
TEST(StartPacer, TurnsFollowEachOtherOneSpacingApartPerDestination)
{
    LEStartPacer pacer;
    const ACE_Time_Value t0(1000);
    const ACE_Time_Value spacing(0, LEStartPacer::kSpacingUsec);
    EXPECT_EQ(pacer.wait("10.0.0.1", t0), ACE_Time_Value::zero);
    EXPECT_EQ(pacer.wait("10.0.0.1", t0), spacing);
    EXPECT_EQ(pacer.wait("10.0.0.1", t0), spacing * 2);
    // Another host does not wait for that crowd.
    EXPECT_EQ(pacer.wait("10.0.0.2", t0), ACE_Time_Value::zero);
    EXPECT_EQ(pacer.wait("10.0.0.2", t0), spacing);
    // Later, while turns are still taken: after the last one given.
    EXPECT_EQ(pacer.wait("10.0.0.1", t0 + spacing), spacing * 2);
    // Once the crowd has gone, at once again.
    EXPECT_EQ(pacer.wait("10.0.0.1", t0 + ACE_Time_Value(5)), ACE_Time_Value::zero);

    // Many services started once each (the table is swept on the way), then
    // a crowd to one of them: still one turn per spacing.
    for (int i = 0; i < 5000; ++i)
        EXPECT_EQ(pacer.wait("host-" + std::to_string(i), t0 + ACE_Time_Value(10 + i)), ACE_Time_Value::zero);
    const ACE_Time_Value later = t0 + ACE_Time_Value(6000);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pacer.wait("host-7", later), spacing * i);

    const ACE_Time_Value interval(60);
    EXPECT_FALSE(LEStartPacer::overdue(t0, t0 + ACE_Time_Value(0, LEStartPacer::kOverdueUsec)));
    EXPECT_TRUE(LEStartPacer::overdue(t0, t0 + ACE_Time_Value(0, LEStartPacer::kOverdueUsec + 1)));
    EXPECT_EQ(LEStartPacer::next_due(t0, interval, t0), t0 + interval);
    EXPECT_EQ(LEStartPacer::next_due(t0, interval, t0 + ACE_Time_Value(150)), t0 + ACE_Time_Value(180));
    EXPECT_EQ(LEStartPacer::next_due(t0, interval, t0 + ACE_Time_Value(120)), t0 + ACE_Time_Value(180));
    EXPECT_EQ(LEStartPacer::next_due(t0, ACE_Time_Value::zero, t0 + ACE_Time_Value(7)), t0 + ACE_Time_Value(7));
}

// Of a crowd, no more than a few checks to one host are under way at once:
// the next in line (first come, first served) starts when one ends; other
// hosts have places of their own; a waiter that leaves the line is never
// granted; a check without a host is never held.
TEST(StartPacer, AHostHasAFewChecksOfACrowdUnderWayAtOnce)
{
    struct Check : LEStartPacer::Waiter
    {
        explicit Check(std::vector<int>& granted, int id) : granted(granted), id(id) {}
        void host_granted() override { granted.push_back(id); }
        std::vector<int>& granted;
        int id;
    };
    std::vector<int> granted;
    std::vector<Check> checks;
    const int total = LEStartPacer::kHostInFlight + 3;
    checks.reserve(static_cast<std::size_t>(total) + 2);
    for (int i = 0; i < total + 2; ++i)
        checks.emplace_back(granted, i);
    LEStartPacer pacer;
    for (int i = 0; i < total; ++i)
        EXPECT_EQ(pacer.enter("small", &checks[static_cast<std::size_t>(i)]), i < LEStartPacer::kHostInFlight) << i;
    EXPECT_EQ(pacer.in_flight("small"), LEStartPacer::kHostInFlight);
    EXPECT_EQ(pacer.waiting("small"), 3u);
    // Another host, and a check without one, go at once.
    EXPECT_TRUE(pacer.enter("other", &checks[static_cast<std::size_t>(total)]));
    EXPECT_TRUE(pacer.enter("", &checks[static_cast<std::size_t>(total) + 1]));
    EXPECT_EQ(pacer.in_flight("other"), 1);

    const int first = LEStartPacer::kHostInFlight;
    pacer.cancel("small", &checks[static_cast<std::size_t>(first) + 1]);
    EXPECT_EQ(pacer.waiting("small"), 2u);
    pacer.leave("other");
    EXPECT_TRUE(granted.empty());
    pacer.leave("small");
    EXPECT_EQ(granted, std::vector<int>{first});
    pacer.leave("small");
    EXPECT_EQ(granted, (std::vector<int>{first, first + 2}));
    EXPECT_EQ(pacer.in_flight("small"), LEStartPacer::kHostInFlight);
    EXPECT_EQ(pacer.waiting("small"), 0u);
    for (int i = 0; i < LEStartPacer::kHostInFlight; ++i)
        pacer.leave("small");
    EXPECT_EQ(pacer.in_flight("small"), 0);
    EXPECT_EQ(granted.size(), 2u);
}

// Where a monitor's checks go, as the pacer tells crowds apart: the host as
// the check reaches it, whatever its port.
TEST(StartPacer, ADestinationIsTheHostTheCheckReaches)
{
    struct Case
    {
        const char* name;
        const char* address;
        const char* hostName;
        bool autoResolve;
        int kind;
        const char* port;  // serverPort
        const char* destination;
    };
    const Case cases[] = {
        {"TCP by address", "192.0.2.7", "mail", false, MonitorTcp, "25", "192.0.2.7"},
        {"TCP by host name", "192.0.2.7", "Mail.Example", true, MonitorTcp, "25", "mail.example"},
        {"FTP, another service of that host", "192.0.2.7", "", false, MonitorFtp, "2121", "192.0.2.7"},
        {"a name in the address field", "Files.Example", "", false, MonitorFileExists, "", "files.example"},
        {"ICMP has no port", "192.0.2.7", "", false, MonitorIcmp, "", "192.0.2.7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LNDevice device(1, nullptr, "device", c.address);
        device.setHostName(c.hostName);
        device.setAutoResolve(c.autoResolve);
        LNMonitor monitor(2, &device, "monitor", c.kind, 60);
        if (*c.port != '\0')
            monitor.setParam("serverPort", c.port);
        EXPECT_EQ(LEStartPacer::destination(monitor), c.destination);
    }
    LNMonitor alone(3, nullptr, "monitor", MonitorTcp, 60);
    EXPECT_EQ(LEStartPacer::destination(alone), "");
}
