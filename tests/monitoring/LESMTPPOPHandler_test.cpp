// The mail round trip: scripted SMTP and POP3 servers for the exact
// dialogue, and aiosmtpd delivering into Dovecot's mailbox end to end.
#include "common/Cryptography.h"
#include "monitoring/LESMTPPOPHandler.h"
#include "support/DovecotServer.h"
#include "support/EngineTest.h"
#include "support/ProtocolTest.h"
#include "ServerProcess.h"

#include "TempDir.h"

namespace {

using Peer = ScriptedPeer;

std::map<std::string, std::string> roundTripParams(std::uint16_t popPort)
{
    return {{"serverNameSmtp", "relay.test"}, {"loginSmtp", "mailer"},   {"passwordSmtp", "sendit"},
            {"from", "probe@relay.test"},    {"to", "tester@mail.test"}, {"subject", "round trip"},
            {"text", "hello"},               {"serverNamePop", "127.0.0.1"}, {"serverPortPop", std::to_string(popPort)},
            {"loginPop", "tester"},          {"passwordPop", "secret"}};
}

// An SMTP server that takes the message with a login.
std::vector<Peer::Step> smtpWithLogin()
{
    return {Peer::send("220 mail.test ESMTP\r\n"), Peer::expect("\r\n"), Peer::sendSegments({"250-mail.test\r\n", "250 AUTH LOGIN\r\n"}),
            Peer::expect("\r\n"), Peer::send("334 VXNlcm5hbWU6\r\n"), Peer::expect("\r\n"), Peer::send("334 UGFzc3dvcmQ6\r\n"),
            Peer::expect("\r\n"), Peer::send("235 ok\r\n"), Peer::expect("\r\n"), Peer::send("250 sender ok\r\n"),
            Peer::expect("\r\n"), Peer::send("250 rcpt ok\r\n"), Peer::expect("\r\n"), Peer::send("354 go ahead\r\n"),
            Peer::expect("\r\n.\r\n"), Peer::send("250 queued\r\n"), Peer::expect("\r\n"), Peer::send("221 bye\r\n")};
}

// A POP3 TOP reply for one message: a Subject header, the marker header with the given value, a
// blank line and the terminating dot.
std::string top(const std::string& marker)
{
    return "+OK\r\nSubject: round trip\r\nSERV_QPL_MSG_ID: " + marker + "\r\n\r\n.\r\n";
}

} // namespace

class LESMTPPOPHandlerTest : public ProtocolTest
{
};

TEST_F(LESMTPPOPHandlerTest, MessageHeadersBodyAndDotStuffing)
{
    // Every CR, LF or CRLF in the text becomes CRLF, so "a\r\rb\n" gives "a\r\n\r\nb\r\n". A line
    // that starts with a dot gets a second dot. An empty text gives one empty line. The body
    // always ends in CRLF before the closing ".\r\n".
    struct Case { const char* text; const char* body; };
    const Case cases[] = {
        {"hello", "hello\r\n"},
        {"", "\r\n"},
        {".hidden\nline\r\n.", "..hidden\r\nline\r\n..\r\n"},
        {"a\r\rb\n", "a\r\n\r\nb\r\n"},
        {"one\r\n.\r\ntwo", "one\r\n..\r\ntwo\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LESMTPPOPHandler::composeMessage("s", "t@x", 42, c.text),
                  std::string("Subject: s\r\nTo: t@x\r\nSERV_QPL_MSG_ID: 42\r\n\r\n") + c.body + ".\r\n");
    }
}

TEST_F(LESMTPPOPHandlerTest, MarkerMatchesExactly)
{
    struct Case { const char* top; bool holds; };
    // The marker must be a header of its own at the start of a line, with exactly the id: 123 and
    // 1 do not match 12. The same words inside another header do not count, and neither does the
    // header name in lower case. A reply cut off before the blank line still counts.
    const Case cases[] = {
        {"+OK\r\nSERV_QPL_MSG_ID: 12\r\n\r\n.\r\n", true},
        {"+OK\r\nSubject: x\r\nSERV_QPL_MSG_ID: 12\r\n", true},
        {"+OK\r\nSERV_QPL_MSG_ID: 123\r\n\r\n.\r\n", false},
        {"+OK\r\nSERV_QPL_MSG_ID: 1\r\n\r\n.\r\n", false},
        {"+OK\r\nX-Note: SERV_QPL_MSG_ID: 12\r\n\r\n.\r\n", false},
        {"+OK\r\nserv_qpl_msg_id: 12\r\n\r\n.\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.top);
        EXPECT_EQ(LESMTPPOPHandler::holdsMarker(c.top, 12), c.holds);
    }
}

TEST_F(LESMTPPOPHandlerTest, SendsFindsAndDeletesItsOwnMessage)
{
    // The handler is made here, not by check<>, so its message_id can be read. That id is both the
    // marker it writes and the one it looks for.
    LESMTPPOPHandler handler(context());
    const std::string id = std::to_string(handler.message_id());
    Peer smtp(smtpWithLogin());
    // Message 1 carries a longer id that begins with ours; message 2 is ours,
    // its marker arriving split up; message 3 is never asked for.
    const std::string ours = top(id);
    // STAT reports three messages. The peer answers TOP 1 and TOP 2 with the two markers, DELE 2
    // with +OK, and QUIT with a farewell.
    Peer pop({Peer::send("+OK ready\r\n"), Peer::expect("\r\n"), Peer::send("+OK\r\n"), Peer::expect("\r\n"), Peer::send("+OK in\r\n"),
              Peer::expect("\r\n"), Peer::send("+OK 3 900\r\n"), Peer::expect("\r\n"), Peer::send(top(id + "7")), Peer::expect("\r\n"),
              Peer::sendSegments({ours.substr(0, 30), ours.substr(30)}), Peer::expect("\r\n"), Peer::send("+OK deleted\r\n"),
              Peer::expect("\r\n"), Peer::send("+OK bye\r\n")});
    LNMonitor* m = newMonitor(MonitorMailRoundTrip, smtp.port(), roundTripParams(pop.port()));
    const Outcome o = runCheck(handler, m);
    ASSERT_TRUE(o.ended);
    EXPECT_EQ(o.color, ColorGreen) << o.status;
    // The user name and password each go base64-encoded on a line of their own after AUTH LOGIN.
    // composeMessage already ends in ".\r\n", so QUIT follows directly.
    EXPECT_EQ(smtp.received(0), "EHLO relay.test\r\nAUTH LOGIN\r\n" + base64Encode(std::string("mailer")) + "\r\n" + base64Encode(std::string("sendit")) +
                                    "\r\nMAIL FROM:<probe@relay.test>\r\nRCPT TO:<tester@mail.test>\r\nDATA\r\n" +
                                    LESMTPPOPHandler::composeMessage("round trip", "tester@mail.test", handler.message_id(), "hello") + "QUIT\r\n");
    // The scan stops at the first message that holds the marker and deletes only that one.
    EXPECT_EQ(pop.received(0), "USER tester\r\nPASS secret\r\nSTAT\r\nTOP 1 0\r\nTOP 2 0\r\nDELE 2\r\nQUIT\r\n");
}

TEST_F(LESMTPPOPHandlerTest, EndsRedWhenTheMessageIsNotThere)
{
    struct Case { const char* name; std::vector<Peer::Step> mailbox; const char* received; const char* status; };
    // With STAT at 0 the handler still asks for TOP 1, and the -ERR counts as "did not arrive". A
    // foreign marker on message 1 leads to TOP 2, and its -ERR ends the scan. A refused PASS ends
    // the check with the POP command and the server's line, and nothing follows PASS.
    const Case cases[] = {
        {"empty mailbox",
         {Peer::send("+OK\r\n"), Peer::expect("\r\n"), Peer::send("+OK\r\n"), Peer::expect("\r\n"), Peer::send("+OK\r\n"), Peer::expect("\r\n"),
          Peer::send("+OK 0 0\r\n"), Peer::expect("\r\n"), Peer::send("-ERR no such message\r\n")},
         "USER tester\r\nPASS secret\r\nSTAT\r\nTOP 1 0\r\n", "The test message did not arrive in the POP3 mailbox."},
        {"only someone else's message",
         {Peer::send("+OK\r\n"), Peer::expect("\r\n"), Peer::send("+OK\r\n"), Peer::expect("\r\n"), Peer::send("+OK\r\n"), Peer::expect("\r\n"),
          Peer::send("+OK 1 300\r\n"), Peer::expect("\r\n"), Peer::send(top("not-ours")), Peer::expect("\r\n"), Peer::send("-ERR no such message\r\n")},
         "USER tester\r\nPASS secret\r\nSTAT\r\nTOP 1 0\r\nTOP 2 0\r\n", "The test message did not arrive in the POP3 mailbox."},
        {"login refused", {Peer::send("+OK\r\n"), Peer::expect("\r\n"), Peer::send("+OK\r\n"), Peer::expect("\r\n"), Peer::send("-ERR wrong\r\n")},
         "USER tester\r\nPASS secret\r\n", "POP3 PASS refused: -ERR wrong"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LESMTPPOPHandler handler(context());
        Peer smtp(smtpWithLogin());
        Peer pop(c.mailbox);
        LNMonitor* m = newMonitor(MonitorMailRoundTrip, smtp.port(), roundTripParams(pop.port()));
        const Outcome o = runCheck(handler, m);
        ASSERT_TRUE(o.ended);
        EXPECT_EQ(o.color, ColorRed);
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(pop.received(0), c.received);
    }
}

TEST_F(LESMTPPOPHandlerTest, SmtpRefusalsEndRedWithoutPop)
{
    struct Case { const char* name; std::vector<Peer::Step> smtp; int connections; const char* status; };
    // connections counts the SMTP connections made. A 299 to EHLO is neither a refusal code nor
    // 250, and still ends red with EHLO named.
    const Case cases[] = {
        {"AUTH not implemented", {Peer::send("220 x\r\n"), Peer::expect("\r\n"), Peer::send("250 x\r\n"), Peer::expect("\r\n"), Peer::send("502 no\r\n")}, 1, "SMTP AUTH LOGIN refused: 502 no"},
        {"recipient refused",
         {Peer::send("220 x\r\n"), Peer::expect("\r\n"), Peer::send("250 x\r\n"), Peer::expect("\r\n"), Peer::send("334 u\r\n"), Peer::expect("\r\n"),
          Peer::send("334 p\r\n"), Peer::expect("\r\n"), Peer::send("235 ok\r\n"), Peer::expect("\r\n"), Peer::send("250 ok\r\n"), Peer::expect("\r\n"),
          Peer::send("550 no such user\r\n")},
         1, "SMTP RCPT TO refused: 550 no such user"},
        // Busy on every connection: one fallback to HELO, then red, not a
        // new connection after each refusal until the time-out.
        {"busy twice", {Peer::send("421 busy\r\n")}, 2, "SMTP greeting refused: 421 busy"},
        {"an unexpected code", {Peer::send("220 x\r\n"), Peer::expect("\r\n"), Peer::send("299 what\r\n"), Peer::silent()}, 1, "SMTP EHLO refused: 299 what"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LESMTPPOPHandler handler(context());
        Peer smtp(c.smtp);
        // This peer is ready but must stay untouched: every SMTP refusal ends the check before
        // POP3 is reached.
        Peer pop({Peer::send("+OK\r\n"), Peer::silent()});
        LNMonitor* m = newMonitor(MonitorMailRoundTrip, smtp.port(), roundTripParams(pop.port()));
        const Outcome o = runCheck(handler, m);
        ASSERT_TRUE(o.ended);
        EXPECT_EQ(o.color, ColorRed);
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(smtp.connections(), c.connections);
        EXPECT_EQ(pop.connections(), 0);
    }
}

TEST_F(LESMTPPOPHandlerTest, WithoutSmtpLoginSendsWithoutAuth)
{
    LESMTPPOPHandler handler(context());
    // Without a login there is no AUTH exchange, so MAIL FROM follows EHLO's 250 directly.
    Peer smtp({Peer::send("220 x\r\n"), Peer::expect("\r\n"), Peer::send("250 x\r\n"), Peer::expect("\r\n"), Peer::send("250 ok\r\n"), Peer::expect("\r\n"),
               Peer::send("250 ok\r\n"), Peer::expect("\r\n"), Peer::send("354 go\r\n"), Peer::expect("\r\n.\r\n"), Peer::send("250 ok\r\n"),
               Peer::expect("\r\n"), Peer::send("221 bye\r\n")});
    // The POP3 server refuses at once. This test only needs the check to end and POP3 to have been
    // reached.
    Peer pop({Peer::send("-ERR closed\r\n")});
    auto params = roundTripParams(pop.port());
    params["loginSmtp"] = "";
    LNMonitor* m = newMonitor(MonitorMailRoundTrip, smtp.port(), params);
    ASSERT_TRUE(runCheck(handler, m).ended);
    const std::string sent = smtp.received(0);
    // Only the commands before DATA are compared; the message itself is covered above.
    EXPECT_EQ(sent.substr(0, sent.find("DATA\r\n")), "EHLO relay.test\r\nMAIL FROM:<probe@relay.test>\r\nRCPT TO:<tester@mail.test>\r\n");
    EXPECT_EQ(pop.connections(), 1);
}

TEST_F(LESMTPPOPHandlerTest, LineBreakInAParameterEndsBlackBeforeAnythingIsSent)
{
    // These keys cover the message header, the POP3 login and the EHLO name, and each is checked
    // before any connection.
    for (const char* key : {"to", "subject", "loginPop", "serverNameSmtp"}) {
        SCOPED_TRACE(key);
        LESMTPPOPHandler handler(context());
        Peer smtp(smtpWithLogin());
        Peer pop({Peer::send("+OK\r\n"), Peer::silent()});
        auto params = roundTripParams(pop.port());
        // A CRLF followed by what would read as a second SMTP command.
        params[key] = "x\r\nRCPT TO:<victim@elsewhere>";
        LNMonitor* m = newMonitor(MonitorMailRoundTrip, smtp.port(), params);
        const Outcome o = runCheck(handler, m);
        ASSERT_TRUE(o.ended);
        EXPECT_EQ(o.color, ColorBlack);
        EXPECT_EQ(o.status, std::string("Parameter \"") + key + "\" holds a line break.");
        // Nothing reached the SMTP server, and POP3 was never contacted.
        EXPECT_EQ(smtp.received(0), "");
        EXPECT_EQ(pop.connections(), 0);
    }
}

TEST_F(LESMTPPOPHandlerTest, SilencePastTheTimeOutEndsTheWholeCheck)
{
    LESMTPPOPHandler handler(context());
    Peer smtp(smtpWithLogin());
    Peer pop({Peer::send("+OK\r\n"), Peer::expect("\r\n"), Peer::silent()});
    LNMonitor* m = newMonitor(MonitorMailRoundTrip, smtp.port(), roundTripParams(pop.port()));
    // The condition holds once the POP peer has received a command. The silence that times out is
    // therefore the POP3 server's, after SMTP delivery has finished.
    const Outcome o = runCheck(handler, m, [&] { return pop.received(0).size() > 0; });
    ASSERT_TRUE(o.ended);
    EXPECT_EQ(o.color, ColorRed);
    // One status ends the whole check, the same one a silent peer gives, rather than a
    // POP3-specific text.
    EXPECT_EQ(o.status, "Connected, but no answer within 5 s.");
}

TEST_F(LESMTPPOPHandlerTest, CheckCutOffInPopLeavesTheNextCheckUndisturbed)
{
    LESMTPPOPHandler handler(context());
    // The id is read once. The second check's mailbox carries it, so the same handler must send
    // the same id again.
    const std::string id = std::to_string(handler.message_id());
    Peer smtp(smtpWithLogin());
    Peer silentPop({Peer::send("+OK\r\n"), Peer::expect("\r\n"), Peer::silent()});
    LNMonitor* m = newMonitor(MonitorMailRoundTrip, smtp.port(), roundTripParams(silentPop.port()));
    const Outcome first = runCheck(handler, m, [&] { return silentPop.received(0).size() > 0; });
    ASSERT_TRUE(first.ended);
    EXPECT_EQ(first.status, "Connected, but no answer within 5 s.");

    // The next check starts over with the SMTP greeting and its own scan.
    Peer pop({Peer::send("+OK\r\n"), Peer::expect("\r\n"), Peer::send("+OK\r\n"), Peer::expect("\r\n"), Peer::send("+OK\r\n"),
              Peer::expect("\r\n"), Peer::send("+OK 1 100\r\n"), Peer::expect("\r\n"), Peer::send(top(id)), Peer::expect("\r\n"),
              Peer::send("+OK\r\n"), Peer::expect("\r\n"), Peer::send("+OK\r\n")});
    // Only the POP3 port changes; the same handler and monitor run the check again.
    m->setParam("serverPortPop", std::to_string(pop.port()));
    const Outcome second = runCheck(handler, m);
    ASSERT_TRUE(second.ended);
    EXPECT_EQ(second.color, ColorGreen) << second.status;
    // Two SMTP connections show that the second check delivered the message afresh, rather than
    // resuming the interrupted POP3 scan.
    EXPECT_EQ(smtp.connections(), 2);
    // The second POP3 dialogue starts from USER. It finds the message as number 1 and deletes it.
    EXPECT_EQ(pop.received(0), "USER tester\r\nPASS secret\r\nSTAT\r\nTOP 1 0\r\nDELE 1\r\nQUIT\r\n");
}

// Through the whole engine, so that the POP3 server's name is resolved by
// the engine's resolver and the kind is made by the factory.
class LESMTPPOPHandlerEndToEnd : public EngineTest
{
};

TEST_F(LESMTPPOPHandlerEndToEnd, AiosmtpdIntoDovecot)
{
    if (!ServerProcess::havePythonModule("aiosmtpd"))
        GTEST_SKIP() << "aiosmtpd is not installed (Debian package python3-aiosmtpd; scripts/install-deps.sh installs it)";
    if (!DovecotServer::installed())
        GTEST_SKIP() << "dovecot is not installed (Debian packages dovecot-pop3d and dovecot-imapd; scripts/install-deps.sh installs them)";
    DovecotServer dovecot;
    ASSERT_TRUE(dovecot.ready()) << dovecot.log();
    // A message with another marker, delivered before any case. The count of 1 after each round
    // trip shows that only the check's own message is deleted.
    dovecot.deliver("other", "Subject: someone else's\r\nSERV_QPL_MSG_ID: 99999\r\n\r\nkeep me\r\n");

    struct Case { const char* name; bool heloOnly; };
    const Case cases[] = {
        {"EHLO and AUTH LOGIN", false},
        {"a server that knows only HELO", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        const std::uint16_t port = ServerProcess::freePort();
        // Given the maildir, the SMTP server delivers into Dovecot's mailbox.
        std::vector<std::string> argv{ServerProcess::python(), ORV_SOURCE_DIR "/tests/monitoring/servers/smtp_server.py", std::to_string(port), dovecot.maildir()};
        if (c.heloOnly)
            argv.push_back("--no-ehlo");
        ServerProcess smtp(argv, {port}, root.file("smtp.log"));
        ASSERT_TRUE(smtp.ready()) << smtp.log();

        LNMonitor* m = monitor(MonitorMailRoundTrip, port);
        for (const auto& [key, value] : roundTripParams(dovecot.popPort()))
            m->setParam(key, value);
        // A name rather than an address, so the engine's resolver has to resolve it.
        m->setParam("serverNamePop", "localhost");
        // A text with a lone dot line and a leading dot tests dot-stuffing against real servers.
        m->setParam("text", "first line\r\n.\r\n.starts with a dot");
        ASSERT_TRUE(addAndWait(m));
        EXPECT_EQ(m->color(), ColorGreen) << m->statusText() << "\n" << smtp.log() << dovecot.log();
        // Only the other message is left.
        EXPECT_EQ(dovecot.messageCount(), 1);
        // The monitor is removed and stopped before this case's SMTP server and directory go out
        // of scope.
        proxy->remove_handler(m, ElementMonitor);
        ASSERT_TRUE(waitForState(m, RunStopped));
    }
}
