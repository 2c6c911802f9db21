// The NNTP check: greeting, LIST, and the AUTHINFO login a server may ask
// for, against scripted news servers.
#include "monitoring/LENNTPHandler.h"
#include "support/ProtocolTest.h"

namespace {

using Peer = ScriptedPeer;

} // namespace

// Adds nothing to ProtocolTest; the tests below reach newMonitor and check through it.
class LENNTPHandlerTest : public ProtocolTest
{
};

TEST_F(LENNTPHandlerTest, Dialogues)
{
    struct Case
    {
        const char* name;
        std::vector<Peer::Step> script;
        int color;
        const char* received;
    };
    // Each case's received text is every byte the handler wrote on the first connection, so it
    // fixes the whole order of commands the check sends.
    const Case cases[] = {
        {"list granted",
         {Peer::send("200 news ready\r\n"), Peer::expect("\r\n"), Peer::send("215 list follows\r\nalt.test 2 1 y\r\n.\r\n")},
         ColorGreen, "LIST\r\n"},
        {"read-only server", {Peer::send("201 no posting\r\n"), Peer::expect("\r\n"), Peer::send("215 list\r\n")}, ColorGreen, "LIST\r\n"},
        {"login asked for",
         {Peer::send("200 ready\r\n"), Peer::expect("\r\n"), Peer::send("480 auth required\r\n"), Peer::expect("\r\n"), Peer::send("381 password\r\n"),
          Peer::expect("\r\n"), Peer::send("281 ok\r\n"), Peer::expect("\r\n"), Peer::sendSegments({"215 li", "st\r\n"})},
         ColorGreen, "LIST\r\nAUTHINFO USER reader\r\nAUTHINFO PASS pw\r\nLIST\r\n"},
        {"login refused",
         {Peer::send("200 ready\r\n"), Peer::expect("\r\n"), Peer::send("480 auth required\r\n"), Peer::expect("\r\n"), Peer::send("381 password\r\n"),
          Peer::expect("\r\n"), Peer::send("481 rejected\r\n")},
         ColorRed, "LIST\r\nAUTHINFO USER reader\r\nAUTHINFO PASS pw\r\n"},
        {"service not available", {Peer::send("502 go away\r\n"), Peer::silent()}, ColorRed, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Peer peer(c.script);
        // Every case stores the same login and password, yet AUTHINFO goes out only after a 480,
        // as the cases without one show by receiving LIST alone.
        LNMonitor* m = newMonitor(MonitorNntp, peer.port(), {{"login", "reader"}, {"password", "pw"}});
        const Outcome o = check<LENNTPHandler>(m);
        ASSERT_TRUE(o.ended);
        // The status is printed only when the color differs, to show why.
        EXPECT_EQ(o.color, c.color) << o.status;
        EXPECT_EQ(peer.received(0), c.received);
    }
}

TEST_F(LENNTPHandlerTest, LineBreakInLoginEndsBlackAndSendsNothing)
{
    Peer peer({Peer::send("200 ready\r\n"), Peer::expect("\r\n"), Peer::send("480 auth\r\n"), Peer::expect("\r\n"), Peer::send("381 pw\r\n")});
    // The CR LF followed by POST would smuggle a second command into the AUTHINFO USER line if it
    // were sent.
    LNMonitor* m = newMonitor(MonitorNntp, peer.port(), {{"login", "reader\r\nPOST"}, {"password", "pw"}});
    const Outcome o = check<LENNTPHandler>(m);
    ASSERT_TRUE(o.ended);
    EXPECT_EQ(o.color, ColorBlack);
    EXPECT_EQ(o.status, "Parameter \"login\" holds a line break.");
    // Refused by the check's rules before it connects at all.
    EXPECT_EQ(peer.connections(), 0);
}
