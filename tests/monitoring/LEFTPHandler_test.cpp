// The FTP check: greeting, USER, PASS; scripted dialogues for every way it
// can end, and pyftpdlib with right and wrong passwords.
#include "monitoring/LEFTPHandler.h"
#include "support/ProtocolTest.h"
#include "ServerProcess.h"

#include "TempDir.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using Peer = ScriptedPeer;

} // namespace

// Runs one FTP check per scripted peer and compares its colour, its status and the exact bytes the
// peer received.
class LEFTPHandlerTest : public ProtocolTest
{
protected:
    // One check with `params` against a peer playing `script`: how it ended
    // and everything the server was sent.
    void expectDialogue(const std::vector<Peer::Step>& script, const std::map<std::string, std::string>& params,
                        int color, const std::string& status, const std::string& received)
    {
        // The peer plays its steps in order on the connection the check opens.
        Peer peer(script);
        LNMonitor* m = newMonitor(MonitorFtp, peer.port(), params);
        const Outcome o = check<LEFTPHandler>(m);
        ASSERT_TRUE(o.ended);
        EXPECT_EQ(o.color, color);
        EXPECT_EQ(o.status, status);
        // The connection must have been accepted before received(0) names it.
        ASSERT_TRUE(peer.waitForConnections(1));
        EXPECT_EQ(peer.received(0), received);
    }
};

TEST_F(LEFTPHandlerTest, Dialogues)
{
    // One scripted server per case, with the colour, status and transcript the check must produce.
    struct Case
    {
        const char* name;
        std::vector<Peer::Step> script;
        int color;
        const char* status;
        const char* received;  // everything the server was sent
    };
    // Peer::expect("\r\n") waits for a line from the check before the next send, which paces USER
    // and PASS. The split greeting shows that "220-" continuation lines are read past until the
    // "220 " line and that replies arriving in pieces are joined. A 230 right after USER ends
    // green with no PASS. Only the code at the start of a reply counts, so "500 230 ready" is
    // refused.
    const Case cases[] = {
        {"login",
         {Peer::send("220 ready\r\n"), Peer::expect("\r\n"), Peer::send("331 password please\r\n"), Peer::expect("\r\n"), Peer::send("230 in\r\n")},
         ColorGreen, "Success.", "USER anna\r\nPASS s3cret\r\n"},
        {"greeting over several lines, split up",
         {Peer::sendSegments({"220-Welcome\r\n220-", "be nice\r\n", "220 ready\r\n"}), Peer::expect("\r\n"), Peer::send("331 pw\r\n"),
          Peer::expect("\r\n"), Peer::sendSegments({"23", "0 in\r\n"})},
         ColorGreen, "Success.", "USER anna\r\nPASS s3cret\r\n"},
        {"user without password", {Peer::send("220 ready\r\n"), Peer::expect("\r\n"), Peer::send("230 in\r\n")}, ColorGreen, "Success.", "USER anna\r\n"},
        {"wrong password",
         {Peer::send("220 ready\r\n"), Peer::expect("\r\n"), Peer::send("331 pw\r\n"), Peer::expect("\r\n"), Peer::send("530 no\r\n")},
         ColorRed, "Password refused: 530 no", "USER anna\r\nPASS s3cret\r\n"},
        {"busy greeting", {Peer::send("421 too many users\r\n"), Peer::silent()}, ColorRed, "Greeting refused: 421 too many users", ""},
        {"code later in the line does not count", {Peer::send("500 230 ready\r\n"), Peer::silent()}, ColorRed, "Greeting refused: 500 230 ready", ""},
        {"closes at once", {Peer::close()}, ColorRed, LETCPHandlerBase::kClosedWithoutAnswer, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every dialogue logs in with the same user and password.
        expectDialogue(c.script, {{"usrName", "anna"}, {"usrPassword", "s3cret"}}, c.color, c.status, c.received);
    }
}

// An empty user, as the help advises for anonymous servers, sent "USER "
// with no name, which every server refuses: the check was always red, and
// said only "Fail.". It logs in as "anonymous" now, and a refusal names
// the step and the server's answer.
TEST_F(LEFTPHandlerTest, EmptyUserLogsInAsAnonymous)
{
    struct Case
    {
        const char* user;
        const char* password;
        std::vector<Peer::Step> script;
        int color;
        const char* status;
        const char* received;
    };
    const Peer::Step greeting = Peer::send("220 ready\r\n");
    // An empty user goes out as "anonymous". An empty password becomes "anonymous@", and a given
    // one is sent unchanged. A 530 to USER is reported as the user name refused, and no PASS
    // follows.
    const Case cases[] = {
        {"", "", {greeting, Peer::expect("\r\n"), Peer::send("331 any password\r\n"), Peer::expect("\r\n"), Peer::send("230 in\r\n")},
         ColorGreen, "Success.", "USER anonymous\r\nPASS anonymous@\r\n"},
        {"", "me@example.org", {greeting, Peer::expect("\r\n"), Peer::send("331 pw\r\n"), Peer::expect("\r\n"), Peer::send("230 in\r\n")},
         ColorGreen, "Success.", "USER anonymous\r\nPASS me@example.org\r\n"},
        {"", "", {greeting, Peer::expect("\r\n"), Peer::send("530 This FTP server is for users only.\r\n")},
         ColorRed, "User name refused: 530 This FTP server is for users only.", "USER anonymous\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.received);
        expectDialogue(c.script, {{"usrName", c.user}, {"usrPassword", c.password}}, c.color, c.status, c.received);
    }
}

TEST_F(LEFTPHandlerTest, GreetingCutShortWaitsForTheRestUntilTheTimeOut)
{
    // The greeting has only a "220-" continuation line, so it is never complete.
    Peer peer({Peer::send("220-Welcome\r\n"), Peer::silent()});
    LNMonitor* m = newMonitor(MonitorFtp, peer.port(), {{"usrName", "anna"}});
    // The condition is the peer having accepted the connection. The check ends on its 5 s timeout
    // and never sends USER, because it waits for the full greeting.
    const Outcome o = check<LEFTPHandler>(m, [&] { return peer.connections() == 1; });
    ASSERT_TRUE(o.ended);
    EXPECT_EQ(o.status, "Connected, but no answer within 5 s.");
    EXPECT_EQ(peer.received(0), "");
}

TEST_F(LEFTPHandlerTest, LineBreakInUserNameEndsBlackAndSendsNothing)
{
    struct Case { const char* user; const char* password; const char* status; };
    // After a line break, the rest of the value would reach the server as a command of its own,
    // such as DELE or QUIT. Either parameter ends the check black.
    const Case cases[] = {
        {"anna\r\nDELE important", "pw", "Parameter \"usrName\" holds a line break."},
        {"anna", "pw\nQUIT", "Parameter \"usrPassword\" holds a line break."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        Peer peer({Peer::send("220 ready\r\n"), Peer::expect("\r\n"), Peer::send("331 pw\r\n"), Peer::expect("\r\n"), Peer::send("230 in\r\n")});
        LNMonitor* m = newMonitor(MonitorFtp, peer.port(), {{"usrName", c.user}, {"usrPassword", c.password}});
        const Outcome o = check<LEFTPHandler>(m);
        ASSERT_TRUE(o.ended);
        EXPECT_EQ(o.color, ColorBlack);
        EXPECT_EQ(o.status, c.status);
        // Refused by the check's rules before it connects at all.
        EXPECT_EQ(peer.connections(), 0);
    }
}

TEST_F(LEFTPHandlerTest, ScrambledPasswordKeyWinsOverTheOldOne)
{
    struct Case { const char* scrambled; const char* old; int color; const char* received; };
    // A non-empty x_usrPassword is sent instead of usrPassword. An empty one falls back to
    // usrPassword, and a line break in it is refused as in the plain key.
    const Case cases[] = {
        {"new", "old", ColorGreen, "USER anna\r\nPASS new\r\n"},
        {"", "old", ColorGreen, "USER anna\r\nPASS old\r\n"},
        {"pw\nQUIT", "", ColorBlack, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.received);
        Peer peer({Peer::send("220 ready\r\n"), Peer::expect("\r\n"), Peer::send("331 pw\r\n"), Peer::expect("\r\n"), Peer::send("230 in\r\n")});
        LNMonitor* m = newMonitor(MonitorFtp, peer.port(),
                                  {{"usrName", "anna"}, {"x_usrPassword", c.scrambled}, {"usrPassword", c.old}});
        const Outcome o = check<LEFTPHandler>(m);
        ASSERT_TRUE(o.ended);
        EXPECT_EQ(o.color, c.color);
        // A password with a line break is refused before the check connects.
        if (*c.received == '\0') {
            EXPECT_EQ(peer.connections(), 0);
            continue;
        }
        ASSERT_TRUE(peer.waitForConnections(1));
        EXPECT_EQ(peer.received(0), c.received);
    }
}

TEST_F(LEFTPHandlerTest, Pyftpdlib)
{
    if (!ServerProcess::havePythonModule("pyftpdlib"))
        GTEST_SKIP() << "pyftpdlib is not installed (Debian package python3-pyftpdlib; scripts/install-deps.sh installs it)";
    TempDir root;
    std::filesystem::create_directories(root.path() + "/home");
    const std::uint16_t port = ServerProcess::freePort();
    // The helper script takes the port and the home directory created above.
    ServerProcess server({ServerProcess::python(), ORV_SOURCE_DIR "/tests/monitoring/servers/ftp_server.py", std::to_string(port), root.path() + "/home"},
                         {port}, root.file("server.log"));
    ASSERT_TRUE(server.ready()) << server.log();

    struct Case { const char* user; const char* password; int color; const char* statusStart; };
    // The unknown user is refused only at PASS, with 530, as its expected status shows.
    const Case cases[] = {
        {"tester", "secret", ColorGreen, "Success."},
        {"tester", "wrong", ColorRed, "Password refused: 530 "},
        {"nobody-here", "secret", ColorRed, "Password refused: 530 "},
        // An empty user is the anonymous login.
        {"", "", ColorGreen, "Success."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + "/" + c.password);
        LNMonitor* m = newMonitor(MonitorFtp, port, {{"usrName", c.user}, {"usrPassword", c.password}});
        const Outcome o = check<LEFTPHandler>(m);
        ASSERT_TRUE(o.ended);
        EXPECT_EQ(o.color, c.color) << o.status;
        // rfind at position 0 tests for a prefix, so only the start of the server's reply, up to
        // its code, is pinned.
        EXPECT_EQ(o.status.rfind(c.statusStart, 0), 0u) << o.status;
    }
}
