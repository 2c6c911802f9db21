// The XMPP message action: the JID and server rules of the "jabber_"
// options, and a firing through the frame that sends the expanded texts
// and leaves one record, or an error record.
#include "actions/LNAMsgJabber.h"

#include "common/LCError.h"
#include "common/LCOptions.h"
#include "model/LNEnums.h"
#include "ScriptedPeer.h"
#include "TempDir.h"
#include "support/ActionRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

using Peer = ScriptedPeer;

// The opening stream the peer sends back once it has read the client's own stream opening.
const char kStreamHeader[] =
    "<?xml version='1.0'?><stream:stream xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams' id='abc123' from='orv.test'>";

// Scripts a legacy jabber:iq:auth exchange. The peer waits for the client's stream opening and
// answers with the header. It answers the first iq by offering digest login and accepts the second
// iq. It then closes its stream after the client closes.
std::vector<Peer::Step> digestServer()
{
    return {Peer::expect("version=\"1.0\">"),
            Peer::send(kStreamHeader),
            Peer::expect("</iq>"),
            Peer::send("<iq type='result' id='auth_1'><query xmlns='jabber:iq:auth'><digest/></query></iq>"),
            Peer::expect("</iq>"),
            Peer::send("<iq type='result' id='auth_2'/>"),
            Peer::expect("</stream:stream>"),
            Peer::send("</stream:stream>")};
}

// Gives each test its own options in a temporary folder. The send calls read these options instead
// of the process-wide instance.
class LNAMsgJabberTest : public ::testing::Test
{
protected:
    TempDir dir_;
    LCOptions options_{dir_.path()};
};

} // namespace

// This test uses the process-wide options, because runs through the frame read those.
TEST(LNAMsgJabber, FiringSendsTheExpandedTexts)
{
    Peer peer(digestServer());
    LCOptions& o = *LCOptions::instance();
    o.setString("jabber_jid", "alice@orv.test");
    o.setString("jabber_passwd", "secret");
    o.setBool("jabber_manual", true);
    o.setString("jabber_host", "127.0.0.1");
    o.setInt("jabber_port", peer.port());
    ActionHost host;
    // The "to" macro reaches the wire unexpanded, while the subject is expanded and its <&> is
    // escaped as XML.
    const LNAction::Params params{{"message", "%MONITOR_NAME% down"}, {"subject", "%MONITOR_NAME% <&>"}, {"to", "%MONITOR_NAME%@orv.test"}};
    LNAction* a = host.add(ActionMsgJabber, "xmpp ok", params);
    host.run(a);
    // A JID with no @ makes the second run fail before it connects.
    o.setString("jabber_jid", "alice");
    LNAction* invalid = host.add(ActionMsgJabber, "xmpp invalid", params);
    host.run(invalid);
    // The keys are cleared so later tests find the process options empty.
    for (const char* key : {"jabber_jid", "jabber_passwd", "jabber_manual", "jabber_host", "jabber_port"})
        o.setString(key, "");

    EXPECT_EQ(a->params(), params) << "a run adds no key";
    const auto ok = recordsOf("xmpp ok");
    ASSERT_EQ(ok.size(), 1u);
    EXPECT_EQ(ok[0].value("IS_ERROR"), "false");
    // The record's result is the expanded message text.
    EXPECT_EQ(ok[0].value("RESULT"), "web01 down");
    EXPECT_EQ(ok[0].value("ACTION_TYPE"), "7");
    ASSERT_TRUE(peer.waitForReceived(0, "</stream:stream>"));
    EXPECT_NE(peer.received(0).find("<message type=\"normal\" to=\"%MONITOR_NAME%@orv.test\"><subject>web01 &lt;&amp;&gt;</subject>"
                                    "<body>web01 down</body></message>"),
              std::string::npos)
        << peer.received(0);
    // Both runs share one peer, so a count of one means only the first run connected.
    EXPECT_EQ(peer.connections(), 1) << "the invalid JID made no connection";

    const auto bad = recordsOf("xmpp invalid");
    ASSERT_EQ(bad.size(), 1u);
    EXPECT_EQ(bad[0].value("IS_ERROR"), "true");
    EXPECT_EQ(bad[0].value("RESULT"), "JID \"alice\" is invalid.");
}

TEST_F(LNAMsgJabberTest, JidRules)
{
    struct Case
    {
        const char* name;
        const char* jid;
        bool manual;
        std::string error;
        const char* streamTo;  // "" when no connection may be made
    };
    const Case cases[] = {
        {"no @", "alice", true, "JID \"alice\" is invalid.", ""},
        {"empty", "", true, "JID \"\" is invalid.", ""},
        {"server by hand, resource in the JID", "alice@orv.test/desk", true, "", "orv.test"},
        {"two @: the user ends at the first", "alice@orv.test@b", true, "", "orv.test@b"},
        {"no server by hand: the domain, without the resource", "alice@127.0.0.1/desk", false, "", "127.0.0.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Peer peer(digestServer());
        options_.setString("jabber_jid", c.jid);
        options_.setString("jabber_passwd", "secret");
        options_.setBool("jabber_manual", c.manual);
        options_.setString("jabber_host", "127.0.0.1");
        // For example, peer port 40000 becomes 196608 + 40000 = 236608. Its low 16 bits are 40000
        // again, so the connection still reaches the peer.
        options_.setInt("jabber_port", 65536 * 3 + peer.port());  // the low 16 bits count
        // The map has no "to" key. failureText returns "" when send completes without an LCError.
        const std::string error = failureText([&] { LNAMsgJabber::send(LNAMsgJabber::read({{"message", "web01 down"}, {"subject", "web01"}}), options_); });
        EXPECT_EQ(error, c.error);
        // The invalid JIDs are refused before connecting. The short sleep gives any stray
        // connection time to show up in the count.
        if (std::string(c.streamTo).empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            EXPECT_EQ(peer.connections(), 0);
            continue;
        }
        ASSERT_TRUE(peer.waitForReceived(0, "</stream:stream>"));
        const std::string wire = peer.received(0);
        EXPECT_NE(wire.find(std::string("xmlns=\"jabber:client\" to=\"") + c.streamTo + "\""), std::string::npos) << wire;
        EXPECT_NE(wire.find("<username>alice</username>"), std::string::npos);
        // A missing "to" is an empty recipient.
        EXPECT_NE(wire.find("<message type=\"normal\" to=\"\"><subject>web01</subject><body>web01 down</body></message>"), std::string::npos)
            << wire;
    }
}

TEST_F(LNAMsgJabberTest, EmptyPortFailsToConnect)
{
    options_.setString("jabber_jid", "alice@127.0.0.1");
    options_.setInt("jabber_port", 0);
    // Port 0 cannot be connected to. The error names the host and port as host:port.
    EXPECT_EQ(failureText([&] { LNAMsgJabber::send(LNAMsgJabber::read({}), options_); }), "Can not connect to 127.0.0.1:0");
}

