// Checks that fall due together start spread out, a thousand a second,
// whichever way they fell due: handed to the engine, resumed, checked now,
// refreshed, or left overdue while the engine stood still. The engine's
// clock is held, so it moves only as the test moves it; each check that
// begins says so in a message, which the test waits for.
#include "monitoring/LEStartPacer.h"

#include "support/EngineTest.h"
#include "TempDir.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// Begun checks, of either side: a TCP check's begin and a thread-based
// check's start (at its tick, or when a slot came free).
int begunChecks(const RecordingSink& sink)
{
    return sink.count(LEMessageSink::WM_MONITOR_REFRESH, "HNDL: probe_begin..") +
           sink.count(LEMessageSink::WM_MONITOR_REFRESH, "HNDL: handle_timeout..") +
           sink.count(LEMessageSink::WM_MONITOR_REFRESH, "HNDL: finish_notice..");
}

constexpr long kSpacingMsec = LEStartPacer::kSpacingUsec / 1000;

} // namespace

class StartPacerTest : public EngineTest
{
protected:
    // Monitors of both sides: TCP checks of a loopback peer and file checks.
    void makeMonitors(int perSide)
    {
        file.write("here.txt", "x");
        for (int i = 0; i < perSide; ++i) {
            crowd.push_back(tcpMonitor(peer.port()));
            LNMonitor* m = monitor(MonitorFileExists, 0);
            m->setParam("name", file.file("here.txt"));
            m->setParam("what", "exist");
            crowd.push_back(m);
        }
        for (LNMonitor* m : crowd)
            m->setInterval(60);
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

    // The crowd has just fallen due at the held clock's time: the checks
    // begin one per spacing from then on, the first at once, and every one
    // has begun once the clock has moved by one spacing per check. The clock
    // moves in steps; at each, the checks due by then have begun and no
    // more (the engine's timers fire up to a millisecond early, and count
    // whole milliseconds).
    void expectSpread(int begunBefore)
    {
        const int total = static_cast<int>(crowd.size());
        const long windowMsec = total * kSpacingMsec;
        const long stepMsec = std::max<long>(1, windowMsec / 8);
        for (long at = 0;; at += stepMsec) {
            const long stand = std::min(at, windowMsec);
            SCOPED_TRACE("clock moved by " + std::to_string(stand) + " ms");
            ASSERT_NO_FATAL_FAILURE(settle());
            const int begun = begunChecks(sink) - begunBefore;
            EXPECT_GE(begun, std::min<long>(total, stand / kSpacingMsec + 1));
            EXPECT_LE(begun, std::min<long>(total, (stand + 2) / kSpacingMsec + 1));
            if (stand == windowMsec)
                break;
            TestClock::advance(ACE_Time_Value(0, std::min(stepMsec, windowMsec - at) * 1000));
        }
        EXPECT_EQ(begunChecks(sink) - begunBefore, total);
    }

    ScriptedPeer peer{{ScriptedPeer::expect("\r\n"), ScriptedPeer::send("ok\r\n")}};
    TempDir file;
    std::vector<LNMonitor*> crowd;
};

// Every route by which many checks fall due at once passes the pacer. Each
// case starts from monitors that have had their first checks, all spread.
TEST_F(StartPacerTest, ChecksDueTogetherStartSpreadOverTheirWindowOnEveryRoute)
{
    makeMonitors(60);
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
        for (LNMonitor* m : crowd)
            proxy->add_handler(m, true);
        expectSpread(0);
        ASSERT_TRUE(allCounted(1));
    }
    int checks = 1;
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        // Past every tick of the crowd's last spread (the next ones come a
        // phase of each monitor's own later), then quiet.
        const int begun = begunChecks(sink);
        route.fallDue();
        expectSpread(begun);
        ASSERT_TRUE(allCounted(++checks));
    }
}

// The pacer's own reckoning: one turn per spacing from the first ask on,
// turns not taken by then are never given twice, and a repeating tick that
// comes late skips the times it missed as the reactor does.
TEST(StartPacer, TurnsFollowEachOtherOneSpacingApart)
{
    LEStartPacer pacer;
    const ACE_Time_Value t0(1000);
    const ACE_Time_Value spacing(0, LEStartPacer::kSpacingUsec);
    EXPECT_EQ(pacer.wait(t0), ACE_Time_Value::zero);
    EXPECT_EQ(pacer.wait(t0), spacing);
    EXPECT_EQ(pacer.wait(t0), spacing * 2);
    // Later, while turns are still taken: after the last one given.
    EXPECT_EQ(pacer.wait(t0 + spacing), spacing * 2);
    // Once the crowd has gone, at once again.
    EXPECT_EQ(pacer.wait(t0 + ACE_Time_Value(5)), ACE_Time_Value::zero);

    const ACE_Time_Value interval(60);
    EXPECT_FALSE(LEStartPacer::overdue(t0, t0 + ACE_Time_Value(0, LEStartPacer::kOverdueUsec)));
    EXPECT_TRUE(LEStartPacer::overdue(t0, t0 + ACE_Time_Value(0, LEStartPacer::kOverdueUsec + 1)));
    EXPECT_EQ(LEStartPacer::next_due(t0, interval, t0), t0 + interval);
    EXPECT_EQ(LEStartPacer::next_due(t0, interval, t0 + ACE_Time_Value(150)), t0 + ACE_Time_Value(180));
    EXPECT_EQ(LEStartPacer::next_due(t0, interval, t0 + ACE_Time_Value(120)), t0 + ACE_Time_Value(180));
    EXPECT_EQ(LEStartPacer::next_due(t0, ACE_Time_Value::zero, t0 + ACE_Time_Value(7)), t0 + ACE_Time_Value(7));
}

