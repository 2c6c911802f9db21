/*
 * Tests LEReactorProbe by running a ScriptedProbe, whose check() follows a Script, through a
 * ProbeBench that supplies the engine context, handler, monitors and message sink. Each test
 * builds a monitor with chosen parameters, runs the probe on it once or more, and inspects the
 * monitor's result, statistics or the sink's messages. Together the cases expect status "down" to
 * swap green and red, a thrown LCError to make the result black, and long texts to be cut without
 * splitting a character. A remote device that cannot be connected is expected to end black before
 * check() is ever called.
 */
#include "common/LCError.h"
#include "monitoring/LCRemoteResource.h"
#include "monitoring/LEReactorProbe.h"
#include "support/ProbeBench.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A check that does what its script says.
struct Script
{
    // The defaults give a green result with no texts and no failure, so `Script script;` is a
    // check that succeeds silently.
    Script(int r = ColorGreen, std::string s = {}, bool f = false, std::string e = {}, std::string b = {})
        : result(r), status(std::move(s)), fail(f), errorText(std::move(e)), buffered(std::move(b))
    {
    }
    int result;
    std::string status;     // written with set_status_text when not empty
    bool fail;              // throw an LCError with `errorText`
    std::string errorText;
    std::string buffered;   // left with set_error_text before anything else
};

class ScriptedProbe : public LEReactorProbe
{
public:
    ScriptedProbe(const LEEngineContext& context, LEReactorHandler* handler, Script script)
        : LEReactorProbe(context, handler), script_(std::move(script))
    {
    }
    ~ScriptedProbe() override = default;
    int calls = 0;

protected:
    // The steps run in a fixed order: the buffered error text is set first, then the status text,
    // then the throw. This lets the cases see which text wins when more than one is set.
    int check() override
    {
        ++calls;
        if (!script_.buffered.empty())
            set_error_text(script_.buffered);
        if (!script_.status.empty())
            set_status_text(script_.status);
        // The throw comes after set_status_text, so "a failure keeps no status text" expects
        // "Failed." to replace "Half way.".
        if (script_.fail)
            throw LCError(script_.errorText);
        return script_.result;
    }

private:
    Script script_;
};

// One table row: statusParam becomes the monitor's "status" parameter, and color and statusText
// are the expected result.
struct ResultCase
{
    const char* name;
    Script script;
    const char* statusParam;
    int color;
    const char* statusText;
};

TEST(LEReactorProbe, TheCheckBecomesTheMonitorsResult)
{
    // The cases expect "down" to swap green and red but to leave black alone. A check returning 0
    // is expected to come out gray with an empty text.
    const ResultCase cases[] = {
        {"green without a text", {ColorGreen}, "", ColorGreen, "Green"},
        {"red without a text", {ColorRed}, "up", ColorRed, "Red"},
        {"green with a text", {ColorGreen, "All is well."}, "", ColorGreen, "All is well."},
        {"green inverted by status down", {ColorGreen}, "down", ColorRed, "Red"},
        {"red inverted by status down", {ColorRed, "Gone."}, "down", ColorGreen, "Gone."},
        {"black is never inverted", {ColorBlack, "", true, "Broken."}, "down", ColorBlack, "Broken."},
        {"an error without text takes the buffer", {ColorGreen, "", true, "", "From the buffer."}, "", ColorBlack,
         "From the buffer."},
        {"a failure keeps no status text", {ColorGreen, "Half way.", true, "Failed."}, "", ColorBlack, "Failed."},
        {"no test made", {0}, "", ColorGray, ""},
    };
    for (const ResultCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh bench for each case keeps one case's colour from counting as the previous result
        // of the next.
        ProbeBench bench;
        LNMonitor* m = bench.monitor(MonitorFileExists, {{"status", c.statusParam}});
        ScriptedProbe probe(bench.context, bench.handler.get(), c.script);
        const LNMonitor::Result r = bench.run(probe, m);
        EXPECT_EQ(probe.calls, 1);
        EXPECT_EQ(r.color, c.color);
        EXPECT_EQ(r.statusText, c.statusText);
        EXPECT_EQ(r.runState, RunScheduled);
        // After a run the monitor is expected to be scheduled again, with no probe left counted as
        // running.
        EXPECT_EQ(bench.handler->running_count(), 0);
    }
}

TEST(LEReactorProbe, AChangeOfColourIsAResultAndTheSameColourARefresh)
{
    ProbeBench bench;
    LNMonitor* m = bench.monitor(MonitorFileExists, {});
    ScriptedProbe probe(bench.context, bench.handler.get(), {ColorRed});
    bench.run(probe, m);
    const platform::SystemTime changed = m->result().lastChange;
    // The first run goes from the monitor's initial colour to red, so exactly one result message
    // is expected.
    EXPECT_EQ(bench.sink.count(LEMessageSink::WM_MONITOR_RESULT, "gray", m->id()), 1);
    EXPECT_TRUE(m->result().colorChanged);

    // The second red run is expected to give a refresh rather than a second result message, to
    // keep lastChange, and to bring redCount to 2.
    bench.run(probe, m);
    EXPECT_EQ(bench.sink.count(LEMessageSink::WM_MONITOR_RESULT, "gray", m->id()), 1);
    EXPECT_EQ(bench.sink.count(LEMessageSink::WM_MONITOR_REFRESH, "PROB: update state..", m->id()), 1);
    EXPECT_TRUE(m->result().unchanged);
    EXPECT_EQ(m->result().lastChange, changed);
    EXPECT_EQ(m->statistics().redCount, 2);
}

TEST(LEReactorProbe, LongTextsAreCutAtACharacter)
{
    ProbeBench bench;
    LNMonitor* m = bench.monitor(MonitorFileExists, {});
    // Two-byte characters across the limit.
    std::string text;
    // The text grows by two bytes at a time until it reaches twice kTextLimit. An even,
    // limit-bounded prefix then shows the cut fell between characters.
    while (text.size() < 2 * LEReactorProbe::kTextLimit)
        text += "\xC3\xA9";
    ScriptedProbe probe(bench.context, bench.handler.get(), {ColorGreen, text});
    const LNMonitor::Result r = bench.run(probe, m);
    EXPECT_LE(r.statusText.size(), LEReactorProbe::kTextLimit);
    EXPECT_EQ(r.statusText.size() % 2, 0u);
    EXPECT_EQ(r.statusText, text.substr(0, r.statusText.size()));
}

// A remote device whose share cannot be connected: the check ends black
// with the system's text, and the kind's test is never called.
TEST(LEReactorProbe, AShareThatCannotBeConnectedIsBlackWithoutACheck)
{
    // A loopback port that refuses connections.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Binding to port 0 on loopback lets the system pick a free port, and getsockname reads it
    // back. Closing the socket without listening leaves that port refusing connections.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length), 0);
    ::close(fd);
    LCRemoteResource::set_port(ntohs(a.sin_port));

    ProbeBench bench;
    // 127.0.0.2 is a loopback address but none of this computer's interfaces
    // carries it, so the device counts as another computer.
    LNMonitor* m = bench.monitor(MonitorFileExists, {{"name", "docs\\readme.txt"}, {"user", "u"}, {"x_passwd", "p"}},
                                 "127.0.0.2", 2);
    Script script;
    ScriptedProbe probe(bench.context, bench.handler.get(), script);
    const LNMonitor::Result r = bench.run(probe, m);
    // The port is set back to 0 right after the run, so later tests do not aim at the closed port.
    LCRemoteResource::set_port(0);
    // Zero calls means the share failure ended the run before check(). The system's message is
    // expected as both the status text and the error text.
    EXPECT_EQ(probe.calls, 0);
    EXPECT_EQ(r.color, ColorBlack);
    EXPECT_EQ(r.statusText, "Connection refused");
    EXPECT_EQ(r.errorText, "Connection refused");
}

} // namespace
