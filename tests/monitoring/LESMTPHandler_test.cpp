// The SMTP check: greeting, HELO with this computer's name; scripted
// dialogues and aiosmtpd, which refuses a HELO without a name.
#include "monitoring/LEProtocolText.h"
#include "monitoring/LESMTPHandler.h"
#include "support/ProtocolTest.h"
#include "ServerProcess.h"

#include "TempDir.h"

namespace {

using Peer = ScriptedPeer;

} // namespace

class LESMTPHandlerTest : public ProtocolTest
{
};

TEST_F(LESMTPHandlerTest, Dialogues)
{
    // The line every case expects once the handler gets past the greeting: HELO with the local
    // host name, never a bare HELO.
    const std::string helo = "HELO " + LEProtocolText::localHostName() + "\r\n";
    struct Case
    {
        const char* name;
        std::vector<Peer::Step> script;
        int color;
        const char* status;
        std::string received;
    };
    // A greeting can span several lines, where "220-" marks a line that continues. The split case
    // also breaks a CR from its LF and cuts the 250 reply inside its code, so the reply must be
    // read across segments. A 554 greeting ends the check red before HELO is sent, so that case
    // expects nothing received.
    const Case cases[] = {
        {"greeting and HELO", {Peer::send("220 mail.test ESMTP\r\n"), Peer::expect("\r\n"), Peer::send("250 mail.test\r\n")}, ColorGreen, "Success.", helo},
        {"greeting over several lines, split up",
         {Peer::sendSegments({"220-mail.test ESMTP\r\n", "220-no spam\r", "\n220 go ahead\r\n"}), Peer::expect("\r\n"), Peer::sendSegments({"25", "0 ok\r\n"})},
         ColorGreen, "Success.", helo},
        {"HELO refused", {Peer::send("220 mail.test\r\n"), Peer::expect("\r\n"), Peer::send("501 Syntax: HELO hostname\r\n")}, ColorRed, "HELO refused: 501 Syntax: HELO hostname", helo},
        {"service not available", {Peer::send("554 no service\r\n"), Peer::silent()}, ColorRed, "Greeting refused: 554 no service", ""},
        {"closes after the greeting", {Peer::send("220 mail.test\r\n"), Peer::expect("\r\n"), Peer::close()}, ColorRed, LETCPHandlerBase::kClosedWithoutAnswer, helo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own peer and monitor, so received(0) is the first and only connection
        // of that case.
        Peer peer(c.script);
        LNMonitor* m = newMonitor(MonitorSmtp, peer.port());
        const Outcome o = check<LESMTPHandler>(m);
        ASSERT_TRUE(o.ended);
        EXPECT_EQ(o.color, c.color);
        EXPECT_EQ(o.status, c.status);
        // The connection must be there before its received text is compared.
        ASSERT_TRUE(peer.waitForConnections(1));
        EXPECT_EQ(peer.received(0), c.received);
    }
}

// The name goes unquoted into the HELO line, so it must not be empty and must hold no space, CR or
// LF.
TEST_F(LESMTPHandlerTest, GreetsWithANameNeverBare)
{
    const std::string name = LEProtocolText::localHostName();
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(name.find_first_of(" \r\n"), std::string::npos);
}

TEST_F(LESMTPHandlerTest, Aiosmtpd)
{
    // A missing module skips the test rather than failing it.
    if (!ServerProcess::havePythonModule("aiosmtpd"))
        GTEST_SKIP() << "aiosmtpd is not installed (Debian package python3-aiosmtpd; scripts/install-deps.sh installs it)";
    TempDir root;
    const std::uint16_t port = ServerProcess::freePort();
    ServerProcess server({ServerProcess::python(), ORV_SOURCE_DIR "/tests/monitoring/servers/smtp_server.py", std::to_string(port)}, {port},
                         root.file("server.log"));
    // Asserting ready() first means a server that fails to start shows its log rather than a red
    // check.
    ASSERT_TRUE(server.ready()) << server.log();
    LNMonitor* m = newMonitor(MonitorSmtp, port);
    const Outcome o = check<LESMTPHandler>(m);
    ASSERT_TRUE(o.ended);
    EXPECT_EQ(o.color, ColorGreen) << o.status;
}
