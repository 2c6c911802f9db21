// The Telnet check: a server that opens with option negotiation passes,
// one that only prints a banner does not.
#include "monitoring/LETelnetHandler.h"
#include "support/ProtocolTest.h"

namespace {

using Peer = ScriptedPeer;

} // namespace

class LETelnetHandlerTest : public ProtocolTest
{
};

// Each case uses a fresh scripted peer. Only a greeting that opens with negotiation bytes, leading
// blanks aside, ends green. The same bytes after some text do not count.
TEST_F(LETelnetHandlerTest, FirstByteDecides)
{
    struct Case { const char* name; std::vector<Peer::Step> script; int color; const char* status; };
    const Case cases[] = {
        {"negotiation", {Peer::send("\xff\xfd\x18\xff\xfd\x20"), Peer::silent()}, ColorGreen, "Success."},
        {"negotiation after blanks", {Peer::send("  \xff\xfb\x01"), Peer::silent()}, ColorGreen, "Success."},
        {"banner only", {Peer::send("Welcome to the router\r\nlogin: "), Peer::silent()}, ColorRed, "No option negotiation in the greeting: Welcome to the router"},
        {"IAC later in the text", {Peer::send("login: \xff\xfb\x01"), Peer::silent()}, ColorRed,
         "No option negotiation in the greeting: login: \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"closes at once", {Peer::close()}, ColorRed, LETCPHandlerBase::kClosedWithoutAnswer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Peer peer(c.script);
        LNMonitor* m = newMonitor(MonitorTelnet, peer.port());
        const Outcome o = check<LETelnetHandler>(m);
        ASSERT_TRUE(o.ended);
        EXPECT_EQ(o.color, c.color);
        EXPECT_EQ(o.status, c.status);
        // The check only listens: whatever the outcome, nothing reaches the peer on its first
        // connection.
        EXPECT_EQ(peer.received(0), "");
    }
}

TEST_F(LETelnetHandlerTest, SilentServerTimesOut)
{
    Peer peer({Peer::silent()});
    LNMonitor* m = newMonitor(MonitorTelnet, peer.port());
    // The wait ends only once the peer has accepted the connection, so the outcome is the timeout
    // for an answer, not a failure to connect.
    const Outcome o = check<LETelnetHandler>(m, [&] { return peer.connections() == 1; });
    ASSERT_TRUE(o.ended);
    EXPECT_EQ(o.status, "Connected, but no answer within 5 s.");
}
