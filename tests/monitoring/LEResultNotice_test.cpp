// What every check's result passes on its way to the monitor and the
// window: a red or black result always carries its reason.
#include "monitoring/LEResultNotice.h"

#include "FakeNet.h"
#include "model/LEMessageSink.h"
#include "model/LNEnums.h"
#include "model/LNMonStat.h"
#include "model/LNMonitor.h"
#include "monitoring/LEEngineContext.h"
#include "monitoring/LEKindTable.h"
#include "support/EngineTest.h"

#include "ScriptedPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <memory>

#include <string>
#include <vector>

TEST(LEResultNotice, AFailureWithoutAReasonGetsOne)
{
    struct Case
    {
        int color;
        std::string said;
        std::string shown;
    };
    const Case cases[] = {
        {ColorBlack, "", kBlackWithoutReason},
        {ColorBlack, "Checking", kBlackWithoutReason},
        {ColorRed, "", kRedWithoutReason},
        {ColorRed, "Checking", kRedWithoutReason},
        {ColorBlack, "Can not resolve hostname.", "Can not resolve hostname."},
        {ColorRed, "50% losses.", "50% losses."},
        {ColorGreen, "Success.", "Success."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        EXPECT_EQ(reasoned_status(c.color, c.said), c.shown);
    }
}

class LEResultNoticeEngine : public EngineTest
{
protected:
    // A reason of the check's own: not the texts that name no cause.
    static bool saysWhy(const std::string& status)
    {
        return status != kRedWithoutReason && status != kBlackWithoutReason && status != "Fail." && status != "Error.";
    }
};

// An ICMP monitor on 127.0.0.255 ended black with an empty result, and so
// was never written to the monitor log either. Every kind the engine
// serves is checked here on that address with its parameters left empty:
// whatever each one finds, a result that is not green says why, in the
// monitor and in the message that the window logs.
TEST_F(LEResultNoticeEngine, EveryKindSaysWhyItIsNotGreen)
{
    // The Windows kinds ask Samba's net about a remote computer: a stand-in
    // answers that it cannot be reached.
    FakeNet net;
    net.answer("", "Connection to 127.0.0.255 failed (Error NT_STATUS_CONNECTION_REFUSED)", 1);
    std::vector<LNMonitor*> made;
    for (const LEKind& kind : le_kinds()) {
        LNMonitor* m = monitor(kind.code, 9, 1, 3600, "127.0.0.255");
        made.push_back(m);
        proxy->add_handler(m, true);
    }
    for (LNMonitor* m : made) {
        SCOPED_TRACE(LNMonitor::kindName(m->monitorKind()));
        ASSERT_TRUE(waitForChecks(m, 1));
        const LNMonitor::Result r = m->result();
        ASSERT_NE(r.color, ColorGray);
        if (r.color == ColorGreen)
            continue;
        EXPECT_FALSE(r.statusText.empty());
        EXPECT_NE(r.statusText, "Checking");
        EXPECT_TRUE(saysWhy(r.statusText)) << r.statusText;
        // The message follows the result the monitor holds: wait for it.
        const bool logged = sink.waitUntil([&] {
            for (const LEMessage& message : sink.messagesFor(m->id()))
                if (message.message == LEMessageSink::WM_MONITOR_RESULT && message.color == r.color &&
                    !message.statusText.empty() && message.statusText != "Checking")
                    return true;
            return false;
        });
        EXPECT_TRUE(logged);
    }
    // The ICMP check names the address it would not send to.
    for (LNMonitor* m : made)
        if (m->monitorKind() == MonitorIcmp) {
            EXPECT_EQ(m->color(), ColorBlack);
            EXPECT_NE(m->statusText().find("127.0.0.255"), std::string::npos) << m->statusText();
        }
}

// The TCP kinds' dialogues ended red with a bare "Fail." where the server
// answered wrongly (a DNS name not found, a mail round trip refused). Every
// TCP kind of the engine's table meets a server on loopback that answers
// its first words with a refusal and closes: each red result names what
// went wrong.
TEST_F(LEResultNoticeEngine, EveryTcpKindSaysWhatTheServerAnswered)
{
    std::vector<std::unique_ptr<ScriptedPeer>> peers;
    std::vector<LNMonitor*> made;
    for (const LEKind& kind : le_kinds()) {
        if (kind.side != LESide::Tcp)
            continue;
        peers.push_back(std::make_unique<ScriptedPeer>(std::vector<ScriptedPeer::Step>{
            ScriptedPeer::send("-ERR 500 refused\r\n"), ScriptedPeer::pause(std::chrono::milliseconds(200)),
            ScriptedPeer::close()}));
        LNMonitor* m = monitor(kind.code, peers.back()->port(), 9, 3600);
        m->setParam("searchString", "all systems go");
        m->setParam("compName", "a.test");
        made.push_back(m);
        proxy->add_handler(m, true);
    }
    ASSERT_FALSE(made.empty());
    for (LNMonitor* m : made) {
        SCOPED_TRACE(LNMonitor::kindName(m->monitorKind()));
        ASSERT_TRUE(waitForChecks(m, 1));
        const LNMonitor::Result r = m->result();
        if (r.color == ColorGreen)
            continue;
        EXPECT_TRUE(saysWhy(r.statusText)) << r.statusText;
        EXPECT_FALSE(r.statusText.empty());
    }
}

namespace {

// Counts what reaches the window, keeping nothing.
class CountingSink : public LEMessageSink
{
public:
    void post(const LEMessage& message) override
    {
        if (message.message == LEMessageSink::WM_MONITOR_RESULT)
            ++results;
    }
    long results = 0;
};

} // namespace

// A monitor whose service comes and goes at every check, for as long as a
// service runs: each result passes the one route every check's result
// takes, and what the monitor keeps of them stops growing once its history
// holds what the activity strip can show, while every check still counts.
TEST(LEResultNotice, AMonitorThatFlapsForEverKeepsABoundedHistory)
{
    LNMonitor monitor(7, nullptr, "flapping", MonitorTcp, 60);
    CountingSink sink;
    LEEngineContext context;
    context.sink = &sink;
    const int kept = LNMonStat::kHistoryChecks;
    const int total = 2 * kept + 11;
    int previous = ColorGray;
    std::size_t runsWhenFull = 0;
    for (int check = 1; check <= total; ++check) {
        const int color = check % 2 == 0 ? ColorGreen : ColorRed;
        monitor.changeResult([color](LNMonitor::Result& r) {
            r.color = color;
            r.runState = RunScheduled;
        });
        announce_result(context, monitor, previous, color, color == ColorGreen ? "Success." : "Connect timed out.",
                        "HNDL: update state..");
        previous = color;
        if (check == kept) {
            const LNMonStat full = monitor.statistics();
            runsWhenFull = full.history.size();
            ASSERT_EQ(full.historyChecks, kept);
        }
        if (check > kept && check % 4096 == 0) {
            const LNMonStat now = monitor.statistics();
            ASSERT_EQ(now.historyChecks, kept) << "after " << check << " checks";
            ASSERT_EQ(now.history.size(), runsWhenFull) << "after " << check << " checks";
        }
    }
    const LNMonStat last = monitor.statistics();
    EXPECT_EQ(last.countedChecks(), total);
    EXPECT_EQ(last.historyChecks, kept);
    EXPECT_EQ(last.history.size(), runsWhenFull);
    EXPECT_EQ(runsWhenFull, static_cast<std::size_t>(kept));
    // The latest check is the last one kept.
    ASSERT_FALSE(last.history.empty());
    EXPECT_EQ(last.history.back().color, total % 2 == 0 ? ColorGreen : ColorRed);
    EXPECT_EQ(sink.results, total);
    const LNMonStat::Counts counts = monitor.counts();
    EXPECT_EQ(counts.green + counts.red, total);
}
