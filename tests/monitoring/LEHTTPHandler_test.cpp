// The HTTP check: the request it builds from the URL, the content test, the
// reply judged only once the page it needs has arrived, against scripted
// peers and Python's http.server.
#include "monitoring/LEHTTPHandler.h"
#include "support/ProtocolTest.h"
#include "ServerProcess.h"

#include "TempDir.h"

#include <filesystem>

namespace {

using Peer = ScriptedPeer;

std::string page(const std::string& body, bool withLength = true)
{
    std::string head = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n";
    if (withLength)
        head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return head + "\r\n" + body;
}

// 20 KB whose marker stands far past the first read.
std::string longBody()
{
    return std::string(12000, 'a') + "\nstatus: all systems go\n" + std::string(8000, 'b');
}

} // namespace

class LEHTTPHandlerTest : public ProtocolTest
{
};

TEST_F(LEHTTPHandlerTest, RequestTargetAndHostFromTheUrl)
{
    struct Case { const char* url; const char* target; const char* host; };
    const Case cases[] = {
        {"http://srv:8080/status/page.html", "/status/page.html", "srv"},
        {"/index.html", "/index.html", ""},
        {"http://srv", "/", "srv"},
        {"", "/", ""},
        {"srv/a/b?x=1", "/a/b?x=1", "srv"},
        {"HTTP://srv/", "/", "srv"},
        {"srv/go?to=http://other/", "/go?to=http://other/", "srv"},
        {"/page:80x", "/page:80x", ""},
        {"http://srv/report?at=10:30", "/report?at=10:30", "srv"},
        {"srv:81/a:1", "/a:1", "srv"},
        // A query straight after the host stays the query; the fragment
        // never goes to the server.
        {"http://srv?x=1", "/?x=1", "srv"},
        {"http://srv:8080?x=1", "/?x=1", "srv"},
        {"http://srv/a#top", "/a", "srv"},
        {"/a?b#c", "/a?b", ""},
        {"#top", "/", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const LEHTTPHandler::Request r = LEHTTPHandler::parseUrl(c.url);
        EXPECT_EQ(r.target, c.target);
        EXPECT_EQ(r.host, c.host);
    }
}

TEST_F(LEHTTPHandlerTest, ContentTestByItsTwoFlags)
{
    const std::string text = "<p>alpha</p><p>beta</p>";
    struct Case { const char* search; bool contain; bool all; bool passes; };
    const Case cases[] = {
        {"alpha\r\nbeta", true, true, true},
        {"alpha\r\ngamma", true, true, false},
        {"gamma\r\nbeta", true, false, true},
        {"gamma\r\ndelta", true, false, false},
        {"gamma\r\ndelta", false, true, true},
        {"gamma\r\nalpha", false, true, false},
        {"alpha\r\ngamma", false, false, true},
        {"alpha\r\nbeta", false, false, false},
        {"\r\n\r\nALPHA", true, true, false},
        {"", true, true, true},
        {"\r\n", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.search) + (c.contain ? " contain" : " not") + (c.all ? " all" : " any"));
        EXPECT_EQ(LEHTTPHandler::contentPasses(text, c.search, c.contain, c.all), c.passes);
    }
}

// A red content test said only "Fail.": it says what the page held or
// lacked, quoting the line that settled it, a long one cut.
TEST_F(LEHTTPHandlerTest, ARedContentTestSaysWhatThePageHeldOrLacked)
{
    const std::string longLine = "alpha" + std::string(400, 'x');
    const std::string body = "<p>alpha</p><p>beta</p>" + longLine;
    const std::string cutLine = longLine.substr(0, LEHTTPHandler::kQuotedSearchLimit) + "\xE2\x80\xA6";
    struct Case { std::string search; bool contain; bool all; int color; std::string status; };
    const Case cases[] = {
        {"alpha\r\ngamma", true, true, ColorRed, "The page does not contain \"gamma\"."},
        {"gamma", true, false, ColorRed, "The page does not contain \"gamma\"."},
        {"gamma\r\ndelta\r\nomega", true, false, ColorRed,
         "The page does not contain \"gamma\" nor any of the other 2 texts searched for."},
        {"gamma\r\nbeta", false, true, ColorRed, "The page contains \"beta\"."},
        {"beta", false, false, ColorRed, "The page contains \"beta\"."},
        {"gamma\r\ndelta", true, false, ColorRed, "The page does not contain \"gamma\" nor the other text searched for."},
        {"alpha\r\nbeta", false, false, ColorRed, "The page contains \"alpha\" and the other text searched for."},
        {"alpha\r\nbeta\r\n<p>", false, false, ColorRed,
         "The page contains \"alpha\" and the other 2 texts searched for."},
        {longLine, false, true, ColorRed, "The page contains \"" + cutLine + "\"."},
        {longLine + "y", true, true, ColorRed, "The page does not contain \"" + cutLine + "\"."},
        {"\r\n", true, false, ColorRed, "The content test has no text to search for."},
        {"gamma\r\nbeta", true, false, ColorGreen, "Success."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search.substr(0, 40) + (c.contain ? " contain" : " not") + (c.all ? " all" : " any"));
        Peer peer({Peer::expect("\r\n\r\n"), Peer::send(page(body)), Peer::silent()});
        LNMonitor* m = newMonitor(MonitorHttp, peer.port(),
                                  {{"request", "/"}, {"searchString", c.search}, {"contain", c.contain ? "true" : "false"},
                                   {"all", c.all ? "true" : "false"}});
        const Outcome o = check<LEHTTPHandler>(m);
        ASSERT_TRUE(o.ended);
        EXPECT_EQ(o.color, c.color);
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.status.find_first_of("\r\n"), std::string::npos);
    }
}

TEST_F(LEHTTPHandlerTest, JudgesThePageOnlyWhenItHasArrived)
{
    struct Case
    {
        const char* name;
        std::vector<Peer::Step> script;
        const char* search;
        int color;
        const char* status;
    };
    const std::string body = longBody();
    const std::string full = page(body);
    const Case cases[] = {
        {"marker past the first read", {Peer::expect("\r\n\r\n"), Peer::send(full)}, "all systems go", ColorGreen, "Success."},
        {"headers first, body later",
         {Peer::expect("\r\n\r\n"), Peer::sendSegments({full.substr(0, full.find("\r\n\r\n") + 4), body.substr(0, 5000), body.substr(5000)})},
         "all systems go", ColorGreen, "Success."},
        {"no length: read to the close",
         {Peer::expect("\r\n\r\n"), Peer::sendSegments({page(body.substr(0, 3000), false), body.substr(3000)}), Peer::close()},
         "all systems go", ColorGreen, "Success."},
        {"chunked to its last chunk",
         {Peer::expect("\r\n\r\n"),
          Peer::sendSegments({"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", "6\r\nstatus\r\n", "3\r\n ok\r\n", "0\r\n\r\n"})},
         "status", ColorGreen, "Success."},
        {"marker absent", {Peer::expect("\r\n\r\n"), Peer::send(page("nothing here"))}, "all systems go", ColorRed, "The page does not contain \"all systems go\"."},
        {"no test needs no body", {Peer::expect("\r\n\r\n"), Peer::send("HTTP/1.0 200 OK\r\nContent-Length: 99999\r\n\r\n"), Peer::silent()}, "", ColorGreen, "Success."},
        {"missing page", {Peer::expect("\r\n\r\n"), Peer::sendSegments({"HTTP/1.0 404 Not ", "Found\r\n\r\n"}), Peer::silent()}, "", ColorRed, "Page not found."},
        {"redirect", {Peer::expect("\r\n\r\n"), Peer::send("HTTP/1.0 301 Moved\r\nLocation: /x/\r\n\r\n"), Peer::silent()}, "", ColorRed, "Error code 301."},
        {"not HTTP", {Peer::expect("\r\n\r\n"), Peer::send("SSH-2.0-OpenSSH\r\n"), Peer::close()}, "", ColorRed, "Error code ."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Peer peer(c.script);
        LNMonitor* m = newMonitor(MonitorHttp, peer.port(), {{"request", "/status.html"}, {"searchString", c.search}, {"contain", "true"}, {"all", "true"}});
        const Outcome o = check<LEHTTPHandler>(m);
        ASSERT_TRUE(o.ended);
        EXPECT_EQ(o.color, c.color);
        EXPECT_EQ(o.status, c.status);
    }
}

TEST_F(LEHTTPHandlerTest, APageOfAnySizeIsJudgedWhole)
{
    // 2 MiB with the text at 1.5 MiB: past the reply cap, in small reads.
    const std::size_t mib = 1024 * 1024;
    std::string body(2 * mib, 'a');
    body.replace(mib + mib / 2, 14, "all systems go");
    // Cut across the marker, so that no single read holds it whole.
    const std::size_t cut = mib + mib / 2 + 7;
    struct Case { const char* name; std::string reply; bool close; const char* search; bool contain; int color; };
    const Case cases[] = {
        {"contains, by its length", page(body), false, "all systems go", true, ColorGreen},
        {"contains, read to the close", page(body, false), true, "all systems go", true, ColorGreen},
        {"does not contain", page(body), false, "all systems go", false, ColorRed},
        {"absent text", page(body), false, "all systems down", true, ColorRed},
        {"absent text, not contained", page(body), false, "all systems down", false, ColorGreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t at = c.reply.size() - body.size() + cut;
        std::vector<Peer::Step> script = {Peer::expect("\r\n\r\n"), Peer::sendSegments({c.reply.substr(0, at), c.reply.substr(at)})};
        script.push_back(c.close ? Peer::close() : Peer::silent());
        Peer peer(script);
        LNMonitor* m = newMonitor(MonitorHttp, peer.port(),
                                  {{"request", "/"}, {"searchString", c.search}, {"contain", c.contain ? "true" : "false"}, {"all", "true"}});
        // The time-out runs on the clock: a slow, sanitized build on a busy
        // machine may take seconds over 2 MiB, which is not what is judged.
        m->setTimeout(600);
        const Outcome o = check<LEHTTPHandler>(m);
        ASSERT_TRUE(o.ended);
        EXPECT_EQ(o.color, c.color) << o.status;
    }
}

TEST_F(LEHTTPHandlerTest, AHeaderBlockThatNeverEndsIsRed)
{
    // 2 MiB of header lines and no blank line: cut at the cap, never whole.
    std::string head = "HTTP/1.0 200 OK\r\n";
    while (head.size() < 2 * 1024 * 1024)
        head += "X-Filler: " + std::string(100, 'x') + "\r\n";
    Peer peer({Peer::expect("\r\n\r\n"), Peer::send(head), Peer::silent()});
    LNMonitor* m = newMonitor(MonitorHttp, peer.port(), {{"request", "/"}});
    m->setTimeout(600);  // 2 MiB through a slow build must not meet the time-out first
    const Outcome o = check<LEHTTPHandler>(m);
    ASSERT_TRUE(o.ended);
    EXPECT_EQ(o.color, ColorRed);
    EXPECT_EQ(o.status, LETCPHandlerBase::kReplyTooLong);
}

TEST_F(LEHTTPHandlerTest, AnUnboundedReplyCodeIsCutAndCleaned)
{
    // A status token of 300 KB holding NUL and 0xFF bytes.
    std::string code(300 * 1024, 'A');
    code[5] = '\0';
    code[9] = '\xFF';
    Peer peer({Peer::expect("\r\n\r\n"), Peer::send("HTTP/1.0 " + code + " Odd\r\n\r\n"), Peer::silent()});
    LNMonitor* m = newMonitor(MonitorHttp, peer.port(), {{"request", "/"}});
    const Outcome o = check<LEHTTPHandler>(m);
    ASSERT_TRUE(o.ended);
    EXPECT_EQ(o.color, ColorRed);
    const std::string bad = "\xEF\xBF\xBD";
    const std::string token = "AAAAA" + bad + "AAA" + bad + std::string(64 - 8 - 2 * bad.size(), 'A');
    EXPECT_EQ(o.status, "Error code " + token + ".");
}

TEST_F(LEHTTPHandlerTest, SendsTheRequestWithItsHost)
{
    // "%d" stands for the peer's port: a port in the URL is the one connected
    // to, and the monitor's own port then names a port nothing listens on.
    // Without one the monitor's own port is the peer's, and the colons of a
    // path or a query are the page's.
    struct Case { const char* url; const char* hostName; const char* request; };
    const Case cases[] = {
        {"http://srv:%d/status/page.html", "", "GET /status/page.html HTTP/1.0\r\nHost: srv\r\n\r\n"},
        {"srv:%d", "", "GET / HTTP/1.0\r\nHost: srv\r\n\r\n"},
        {"http://srv:%d/a:1?at=10:30", "", "GET /a:1?at=10:30 HTTP/1.0\r\nHost: srv\r\n\r\n"},
        {"/index.html", "web.example", "GET /index.html HTTP/1.0\r\nHost: web.example\r\n\r\n"},
        {"/index.html", "", "GET /index.html HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n"},
        {"http://srv/report?at=10:30", "", "GET /report?at=10:30 HTTP/1.0\r\nHost: srv\r\n\r\n"},
        {"/status:2/page", "", "GET /status:2/page HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        Peer peer({Peer::expect("\r\n\r\n"), Peer::send(page("ok"))});
        device.setHostName(c.hostName);
        std::string url = c.url;
        const std::size_t at = url.find("%d");
        if (at != std::string::npos)
            url.replace(at, 2, std::to_string(peer.port()));
        LNMonitor* m = newMonitor(MonitorHttp, at != std::string::npos ? 1 : peer.port(), {{"request", url}});
        ASSERT_TRUE(check<LEHTTPHandler>(m).ended);
        EXPECT_EQ(peer.received(0), c.request);
    }
}

TEST_F(LEHTTPHandlerTest, LineBreakInTheUrlEndsBlackBeforeSending)
{
    Peer peer({Peer::expect("\r\n"), Peer::send(page("ok"))});
    const std::string url = "/a HTTP/1.0\r\nX-Evil: 1\r\n\r\nGET /b";
    LNMonitor* m = newMonitor(MonitorHttp, peer.port(), {{"request", url}});
    const Outcome o = check<LEHTTPHandler>(m);
    ASSERT_TRUE(o.ended);
    EXPECT_EQ(o.color, ColorBlack);
    EXPECT_EQ(o.status, "The URL holds a blank or a control character: a request line cannot carry it.");
    // Refused before connecting: nothing of it reached the server.
    EXPECT_EQ(peer.connections(), 0);
}

// A URL the check could not send as typed went elsewhere: a port out of
// range sent it to the monitor's service port (80), other schemes and user
// parts went into the Host header. Each now ends black with the reason the
// dialog gives at OK, before any connection, although a server answers on
// the service port.
TEST_F(LEHTTPHandlerTest, AUrlTheCheckCannotUseEndsBlackBeforeConnecting)
{
    struct Case { const char* url; const char* why; };
    const Case cases[] = {
        {"http://127.0.0.1:99999/x", "names the port \"99999\", which is not a port from 1 to 65535."},
        {"http://127.0.0.1:0/x", "names the port \"0\", which is not a port from 1 to 65535."},
        {"srv:http/x", "names the port \"http\", which is not a port from 1 to 65535."},
        {"srv:/x", "names the port \"\", which is not a port from 1 to 65535."},
        {"https://srv/x", "does not begin with http://: the HTTP check speaks plain HTTP only."},
        {"http://user:secret@srv/x", "names a user: the HTTP check sends no user name or password."},

        {"http://[::1/x", "opens a bracket around its address and does not close it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        Peer peer({Peer::expect("\r\n\r\n"), Peer::send(page("ok"))});
        LNMonitor* m = newMonitor(MonitorHttp, peer.port(), {{"request", c.url}});
        const Outcome o = check<LEHTTPHandler>(m);
        ASSERT_TRUE(o.ended);
        EXPECT_EQ(o.color, ColorBlack);
        EXPECT_EQ(o.status, std::string("The URL \"") + c.url + "\" " + c.why);
        EXPECT_EQ(peer.connections(), 0);
    }
}

TEST_F(LEHTTPHandlerTest, SilentServerTimesOut)
{
    Peer peer({Peer::expect("\r\n\r\n"), Peer::silent()});
    LNMonitor* m = newMonitor(MonitorHttp, peer.port(), {{"request", "/"}});
    const Outcome o = check<LEHTTPHandler>(m, [&] { return peer.received(0).size() > 0; });
    ASSERT_TRUE(o.ended);
    EXPECT_EQ(o.color, ColorRed);
    EXPECT_EQ(o.status, "Connected, but no answer within 5 s.");
}

TEST_F(LEHTTPHandlerTest, PythonHttpServer)
{
    if (!ServerProcess::haveProgram(ServerProcess::python()))
        GTEST_SKIP() << "python3 is not installed (Debian package python3; scripts/install-deps.sh installs it)";
    TempDir root;
    std::filesystem::create_directories(root.path() + "/site/folder");
    root.write("site/status.html", longBody());
    const std::uint16_t port = ServerProcess::freePort();
    ServerProcess server({ServerProcess::python(), "-m", "http.server", "--bind", "127.0.0.1", "--directory", root.path() + "/site",
                          std::to_string(port)},
                         {port}, root.file("server.log"));
    ASSERT_TRUE(server.ready()) << server.log();

    struct Case { const char* url; const char* search; int color; const char* status; };
    const Case cases[] = {
        {"/status.html", "all systems go", ColorGreen, "Success."},
        {"/status.html", "all systems down", ColorRed, "The page does not contain \"all systems down\"."},
        {"/missing.html", "", ColorRed, "Page not found."},
        {"/folder", "", ColorRed, "Error code 301."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        LNMonitor* m = newMonitor(MonitorHttp, port, {{"request", c.url}, {"searchString", c.search}, {"contain", "true"}, {"all", "true"}});
        const Outcome o = check<LEHTTPHandler>(m);
        ASSERT_TRUE(o.ended);
        EXPECT_EQ(o.color, c.color);
        EXPECT_EQ(o.status, c.status);
    }
}
