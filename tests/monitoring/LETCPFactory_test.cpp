// The monitor operations of the TCP factory, through the whole engine.
#include "support/EngineTest.h"
#include "monitoring/QplAoRequest.h"

namespace {

using Peer = ScriptedPeer;

// The peer waits for the CRLF that ends the handshake line and then answers "ok\r\n", so a plain
// TCP check ends green.
std::vector<Peer::Step> answering()
{
    return {Peer::expect("\r\n"), Peer::send("ok\r\n")};
}

} // namespace

class LETCPFactoryTest : public EngineTest
{
protected:
    // Returns once the engine has run a full pass after this call, so a
    // timer that was due has had its chance to fire.
    void settle()
    {
        // A kind-0 monitor on port 1 serves only as a marker: each checknow_handler call on it
        // gives one scheduler notice, and the i-th notice is awaited here.
        LNMonitor* idle = monitor(0, 1);
        // Two rounds are needed because the first notice may be handled in a pass that had already
        // begun before the call; the second notice proves a whole pass after it.
        for (int i = 1; i <= 2; ++i) {
            proxy->checknow_handler(idle);
            ASSERT_TRUE(sink.waitFor(LEMessageSink::WM_ENGINE_NOTICE, "SCHD: MR_HANDLERCHECKNOW..", idle->id(), i));
        }
    }
    LEMessage lastResult(const LNMonitor* m) const
    {
        // Stays default-constructed when the monitor has no result message; otherwise the loop
        // keeps overwriting it, so the newest result wins.
        LEMessage last;
        for (const LEMessage& msg : sink.messages())
            if (msg.message == LEMessageSink::WM_MONITOR_RESULT && msg.monitorId == m->id())
                last = msg;
        return last;
    }
};

TEST_F(LETCPFactoryTest, AddingTwiceKeepsOneHandler)
{
    Peer peer(answering());
    LNMonitor* m = tcpMonitor(peer.port());
    proxy->add_handler(m, true);
    // Both calls reach the scheduler, which gives two notices, but only one handler is made: one
    // add_handler refresh and one connection.
    proxy->add_handler(m, true);
    ASSERT_TRUE(sink.waitFor(LEMessageSink::WM_ENGINE_NOTICE, "SCHD: MR_HANDLERADD..", m->id(), 2));
    ASSERT_TRUE(waitForChecks(m, 1));
    // Gives any timer a duplicate handler could have set a chance to fire before the counts are
    // taken.
    settle();
    EXPECT_EQ(sink.count(LEMessageSink::WM_MONITOR_REFRESH, "FCTR: add_handler..", m->id()), 1);
    EXPECT_EQ(peer.connections(), 1);
}

TEST_F(LETCPFactoryTest, CheckNowChecksAtOnce)
{
    Peer peer(answering());
    LNMonitor* m = tcpMonitor(peer.port());
    ASSERT_TRUE(addAndWait(m));
    proxy->checknow_handler(m);
    ASSERT_TRUE(waitForChecks(m, 2));
    EXPECT_EQ(sink.count(LEMessageSink::WM_MONITOR_REFRESH, "FCTR: checknow_handler..", m->id()), 1);
    EXPECT_EQ(m->runState(), RunScheduled);
}

TEST_F(LETCPFactoryTest, PausedMonitorIsNotCheckedUntilRun)
{
    Peer peer(answering());
    // The timeout is 5 s and the interval 60 s, so the 61 s advance below passes one due check.
    LNMonitor* m = monitor(MonitorTcp, peer.port(), 5, 60);
    ASSERT_TRUE(addAndWait(m));
    proxy->pause_handler(m);
    ASSERT_TRUE(waitForState(m, RunPaused));
    // The result message's text names the state it replaces: "green" here, while the colour turns
    // gray and the status text is cleared.
    LEMessage paused = lastResult(m);
    EXPECT_STREQ(paused.text, "green");
    EXPECT_EQ(paused.runState, RunPaused);
    EXPECT_EQ(paused.color, ColorGray);
    EXPECT_EQ(m->statusText(), "");

    // A checknow_handler call followed at once by pause_handler leaves no check behind: after 61 s
    // the count is still 1.
    proxy->checknow_handler(m);
    proxy->pause_handler(m);
    TestClock::advance(ACE_Time_Value(61));
    settle();
    EXPECT_EQ(m->statistics().countedChecks(), 1);
    EXPECT_EQ(sink.count(LEMessageSink::WM_MONITOR_RESULT, "green", m->id()), 1);

    proxy->run_handler(m);
    ASSERT_TRUE(waitForChecks(m, 2));
    // The resumed check's result names "pause" as the state it replaced.
    EXPECT_EQ(sink.count(LEMessageSink::WM_MONITOR_RESULT, "pause", m->id()), 1);
    EXPECT_EQ(m->runState(), RunScheduled);
}

TEST_F(LETCPFactoryTest, PauseDuringCheckDoesNotLeaveMonitorChecking)
{
    Peer peer({Peer::silent()});
    LNMonitor* m = tcpMonitor(peer.port());
    proxy->add_handler(m, true);
    // Waiting for the handshake makes the pause land in the middle of a running check.
    ASSERT_TRUE(peer.waitForReceived(0, "Test handshake\r\n"));
    proxy->pause_handler(m);
    ASSERT_TRUE(waitForState(m, RunPaused));
    EXPECT_EQ(m->statusText(), "");
    // The check's connection goes with it.
    ASSERT_TRUE(sink.waitUntil([&] { return peer.finished() == 1; }));

    proxy->run_handler(m);
    // The second begin of the same monitor, on the peer's second connection (index 1).
    ASSERT_TRUE(waitForBegin(m, 2));
    ASSERT_TRUE(peer.waitForReceived(1, "Test handshake\r\n"));
    TestClock::advance(ACE_Time_Value(6));
    // Only the resumed check is counted; the check cut off by the pause is not.
    ASSERT_TRUE(waitForChecks(m, 1));
    EXPECT_EQ(m->statusText(), "Connected, but no answer within 5 s.");
    EXPECT_EQ(m->runState(), RunScheduled);
}

TEST_F(LETCPFactoryTest, CheckNowDuringCheckStillEndsByTimeOut)
{
    Peer peer({Peer::silent()});
    LNMonitor* m = tcpMonitor(peer.port());
    proxy->add_handler(m, true);
    ASSERT_TRUE(peer.waitForReceived(0, "Test handshake\r\n"));
    // A checknow_handler call during a running check starts no second connection, and that check
    // still ends only by its 5 s timeout.
    proxy->checknow_handler(m);
    ASSERT_TRUE(sink.waitFor(LEMessageSink::WM_MONITOR_REFRESH, "FCTR: checknow_handler..", m->id()));
    TestClock::advance(ACE_Time_Value(6));
    ASSERT_TRUE(waitForChecks(m, 1));
    EXPECT_EQ(m->statusText(), "Connected, but no answer within 5 s.");
    EXPECT_EQ(m->runState(), RunScheduled);
    EXPECT_EQ(peer.connections(), 1);
}

TEST_F(LETCPFactoryTest, RemoveNamesTheElementTheCallerChose)
{
    struct RemoveCase
    {
        int reportKind;
        const char* names;
    };
    // ElementNode and 0 both give element id 0 in the removal result; the other kinds give the id
    // of the group, device or monitor.
    const RemoveCase cases[] = {{ElementGroup, "group"}, {ElementDevice, "device"}, {ElementMonitor, "monitor"}, {ElementNode, "none"}, {0, "none"}};
    Peer peer(answering());
    for (const RemoveCase& c : cases) {
        SCOPED_TRACE(c.reportKind);
        LNMonitor* m = tcpMonitor(peer.port());
        ASSERT_TRUE(addAndWait(m));
        int value = 0;
        // The future's value is the request code MR_HANDLERREMOVE.
        ASSERT_TRUE(waitFuture(proxy->remove_handler(m, c.reportKind), value));
        EXPECT_EQ(value, QplAoRequest::MR_HANDLERREMOVE);
        const std::string names = c.names;
        const int expected = names == "group" ? group->id() : names == "device" ? m->device()->id() : names == "monitor" ? m->id() : 0;
        const LEMessage removed = lastResult(m);
        EXPECT_EQ(removed.elementId, expected);
        EXPECT_STREQ(removed.text, "green");
        EXPECT_EQ(removed.color, ColorGray);
        EXPECT_EQ(removed.runState, RunStopped);
        // Removal resets the stored result as well: stopped, gray, empty text and a response time
        // of 0.
        const LNMonitor::Result r = m->result();
        EXPECT_EQ(r.runState, RunStopped);
        EXPECT_EQ(r.color, ColorGray);
        EXPECT_EQ(r.statusText, "");
        EXPECT_EQ(r.responseTime, 0);
    }
}

TEST_F(LETCPFactoryTest, RefreshKeepsTheColour)
{
    Peer peer(answering());
    LNMonitor* m = tcpMonitor(peer.port());
    ASSERT_TRUE(addAndWait(m));
    proxy->refresh_handler(m);
    ASSERT_TRUE(waitForChecks(m, 2));
    EXPECT_EQ(sink.count(LEMessageSink::WM_MONITOR_REFRESH, "FCTR: refresh_handler..", m->id()), 1);
    EXPECT_EQ(sink.count(LEMessageSink::WM_MONITOR_RESULT, "green", m->id()), 1);
    // The second check found the colour it had: no colour change reported.
    EXPECT_EQ(sink.count(LEMessageSink::WM_MONITOR_RESULT, "gray", m->id()), 1);
    // Exactly one "update state" refresh, from the second check, which found the colour unchanged.
    EXPECT_EQ(sink.count(LEMessageSink::WM_MONITOR_REFRESH, "HNDL: update state..", m->id()), 1);
    EXPECT_EQ(m->color(), ColorGreen);
}

TEST_F(LETCPFactoryTest, KindsNoFactoryServesAreRefused)
{
    for (int kind : {0, 9, 14, -1, 22, 99, 103}) {
        SCOPED_TRACE(kind);
        // Port 1 is never reached, because the factory takes none of these kinds.
        LNMonitor* m = monitor(kind, 1);
        proxy->add_handler(m, true);
        ASSERT_TRUE(sink.waitFor(LEMessageSink::WM_ENGINE_NOTICE, "SCHD: MR_HANDLERADD..", m->id()));
        EXPECT_EQ(m->runState(), RunStopped);
        EXPECT_EQ(sink.count(LEMessageSink::WM_MONITOR_REFRESH, "FCTR: add_handler..", m->id()), 0);
        int value = 0;
        // Removing a monitor whose add was refused still completes its future.
        EXPECT_TRUE(waitFuture(proxy->remove_handler(m, ElementMonitor), value));
    }
}

TEST_F(LETCPFactoryTest, RemoveFollowsTheHandlerWhenTheKindChanged)
{
    Peer peer(answering());
    LNMonitor* m = tcpMonitor(peer.port());
    ASSERT_TRUE(addAndWait(m));
    m->setMonitorKind(MonitorIcmp);  // the dialog changed it meanwhile
    int value = 0;
    // make_tcp_handler returns null for ICMP, yet the removal still stops the monitor, so it goes
    // by the handler that was registered and not by the current kind.
    ASSERT_TRUE(waitFuture(proxy->remove_handler(m, ElementMonitor), value));
    EXPECT_EQ(m->runState(), RunStopped);
    EXPECT_EQ(lastResult(m).runState, RunStopped);
}
