// The POP3 check judges the greeting alone: scripted greetings and Dovecot.
#include "monitoring/LEPOPHandler.h"
#include "support/DovecotServer.h"
#include "support/ProtocolTest.h"

namespace {

using Peer = ScriptedPeer;

} // namespace

// Adds nothing to ProtocolTest; it only gives the tests below a named fixture.
class LEPOPHandlerTest : public ProtocolTest
{
};

TEST_F(LEPOPHandlerTest, Greetings)
{
    struct Case { const char* name; std::vector<Peer::Step> script; int color; const char* status; };
    // The handler judges the first line only: "+OK" counts as a whole word, so a bare "+OK\r\n" is
    // green while "+OKAY" is red, and a greeting sent in three pieces is judged once joined.
    const Case cases[] = {
        {"ready", {Peer::send("+OK POP3 ready\r\n"), Peer::silent()}, ColorGreen, "Success."},
        {"bare +OK", {Peer::send("+OK\r\n"), Peer::silent()}, ColorGreen, "Success."},
        {"split up", {Peer::sendSegments({"+", "OK re", "ady\r\n"}), Peer::silent()}, ColorGreen, "Success."},
        {"error", {Peer::send("-ERR too busy\r\n"), Peer::silent()}, ColorRed, "Greeting refused: -ERR too busy"},
        {"+OK glued to more", {Peer::send("+OKAY\r\n"), Peer::silent()}, ColorRed, "Greeting refused: +OKAY"},
        {"closes at once", {Peer::close()}, ColorRed, LETCPHandlerBase::kClosedWithoutAnswer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Peer peer(c.script);
        LNMonitor* m = newMonitor(MonitorPop3, peer.port());
        const Outcome o = check<LEPOPHandler>(m);
        ASSERT_TRUE(o.ended);
        EXPECT_EQ(o.color, c.color);
        EXPECT_EQ(o.status, c.status);
        // Whatever the greeting, the check writes nothing to the server.
        EXPECT_EQ(peer.received(0), "");
    }
}

// The reply passes the handler's cap before any line end arrives, so it ends with kReplyTooLong
// rather than a time-out.
TEST_F(LEPOPHandlerTest, AGreetingCutAtTheCapIsRed)
{
    // "+OK" and then 2 MiB without a line end: the reply is never whole.
    Peer peer({Peer::send("+OK " + std::string(2 * 1024 * 1024, 'x')), Peer::silent()});
    LNMonitor* m = newMonitor(MonitorPop3, peer.port());
    m->setTimeout(600);  // 2 MiB through a slow build must not meet the time-out first
    const Outcome o = check<LEPOPHandler>(m);
    ASSERT_TRUE(o.ended);
    EXPECT_EQ(o.color, ColorRed);
    EXPECT_EQ(o.status, LETCPHandlerBase::kReplyTooLong);
}

TEST_F(LEPOPHandlerTest, HalfAGreetingWaitsUntilTheTimeOut)
{
    Peer peer({Peer::send("+OK"), Peer::silent()});
    LNMonitor* m = newMonitor(MonitorPop3, peer.port());
    // The predicate holds once the peer has taken exactly one connection.
    const Outcome o = check<LEPOPHandler>(m, [&] { return peer.connections() == 1; });
    ASSERT_TRUE(o.ended);
    EXPECT_EQ(o.color, ColorRed);
    // "+OK" without a line end is no whole reply, so the check waits until the time-out, here 5 s,
    // and ends red.
    EXPECT_EQ(o.status, "Connected, but no answer within 5 s.");
}

TEST_F(LEPOPHandlerTest, Dovecot)
{
    // Skipping keeps the suite runnable on hosts without Dovecot.
    if (!DovecotServer::installed())
        GTEST_SKIP() << "dovecot is not installed (Debian packages dovecot-pop3d and dovecot-imapd; scripts/install-deps.sh installs them)";
    DovecotServer dovecot;
    // Dovecot's log is printed if the server never became ready.
    ASSERT_TRUE(dovecot.ready()) << dovecot.log();
    LNMonitor* m = newMonitor(MonitorPop3, dovecot.popPort());
    const Outcome o = check<LEPOPHandler>(m);
    ASSERT_TRUE(o.ended);
    EXPECT_EQ(o.color, ColorGreen) << o.status;
}
