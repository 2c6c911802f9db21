// The IMAP check judges the greeting alone: scripted greetings and Dovecot.
#include "monitoring/LEIMAPHandler.h"
#include "support/DovecotServer.h"
#include "support/ProtocolTest.h"

namespace {

using Peer = ScriptedPeer;

} // namespace

class LEIMAPHandlerTest : public ProtocolTest
{
};

TEST_F(LEIMAPHandlerTest, Greetings)
{
    struct Case { const char* name; std::vector<Peer::Step> script; int color; };
    const Case cases[] = {
        {"ready", {Peer::send("* OK [CAPABILITY IMAP4rev1] ready\r\n"), Peer::silent()}, ColorGreen},
        {"split up", {Peer::sendSegments({"* ", "OK", " ready\r\n"}), Peer::silent()}, ColorGreen},
        {"OK alone", {Peer::send("* OK\r\n"), Peer::silent()}, ColorGreen},
        {"pre-authenticated", {Peer::send("* PREAUTH welcome\r\n"), Peer::silent()}, ColorRed},
        {"bye", {Peer::send("* BYE shutting down\r\n"), Peer::silent()}, ColorRed},
        {"untagged missing", {Peer::send("OK ready\r\n"), Peer::silent()}, ColorRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Peer peer(c.script);
        LNMonitor* m = newMonitor(MonitorImap, peer.port());
        const Outcome o = check<LEIMAPHandler>(m);
        ASSERT_TRUE(o.ended);
        EXPECT_EQ(o.color, c.color);
        EXPECT_EQ(peer.received(0), "");
    }
}

TEST_F(LEIMAPHandlerTest, Dovecot)
{
    if (!DovecotServer::installed())
        GTEST_SKIP() << "dovecot is not installed (Debian packages dovecot-pop3d and dovecot-imapd; scripts/install-deps.sh installs them)";
    DovecotServer dovecot;
    ASSERT_TRUE(dovecot.ready()) << dovecot.log();
    LNMonitor* m = newMonitor(MonitorImap, dovecot.imapPort());
    const Outcome o = check<LEIMAPHandler>(m);
    ASSERT_TRUE(o.ended);
    EXPECT_EQ(o.color, ColorGreen) << o.status;
}
