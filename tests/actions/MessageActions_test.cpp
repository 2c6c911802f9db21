// The e-mail and XMPP actions' work: parameters and options into the
// clients, macros, the result text, the JID rules, and direct delivery to
// the mail exchanger of lowest preference, with dnsmasq in a network
// namespace the test makes.
#include "actions/Email.h"
#include "actions/MessageActions.h"

#include "common/LCError.h"
#include "common/LCOptions.h"
#include "RunCommand.h"
#include "ScriptedPeer.h"
#include "ServerProcess.h"
#include "TempDir.h"
#include "support/Maildir.h"
#include "support/SmtpSink.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

using Peer = ScriptedPeer;

// The opening stream the peer sends after the client opens its own stream.
const char kHeader[] =
    "<?xml version='1.0'?><stream:stream xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams' id='abc123' from='orv.test'>";

// Scripts a legacy digest-login exchange: stream opening, a digest offer, acceptance of the login,
// then closing the stream after the client closes.
std::vector<Peer::Step> legacyServer()
{
    return {Peer::expect("version=\"1.0\">"),
            Peer::send(kHeader),
            Peer::expect("</iq>"),
            Peer::send("<iq type='result' id='auth_1'><query xmlns='jabber:iq:auth'><digest/></query></iq>"),
            Peer::expect("</iq>"),
            Peer::send("<iq type='result' id='auth_2'/>"),
            Peer::expect("</stream:stream>"),
            Peer::send("</stream:stream>")};
}

// Replaces only the first %MONITOR_NAME%, where 14 is the token's length. For example
// "%MONITOR_NAME% is %MONITOR_NAME%" becomes "web01 is %MONITOR_NAME%". Both run functions receive
// it as their macro expander.
void expandName(std::string& text)
{
    const std::size_t at = text.find("%MONITOR_NAME%");
    if (at != std::string::npos)
        text.replace(at, 14, "web01");
}

// Returns "" when run completes, and the LCError's message when it throws one. Any other exception
// passes through.
template <typename Run>
std::string failure(Run run)
{
    try {
        run();
        return "";
    } catch (const LCError& e) {
        return e.message();
    }
}

// Gives each test its own options in a temporary folder, apart from the process-wide instance.
class MessageActionsTest : public ::testing::Test
{
protected:
    TempDir dir_;
    LCOptions options_{dir_.path()};
};

} // namespace

TEST_F(MessageActionsTest, EmailThroughTheOptionsServer)
{
    if (!SmtpSink::installed())
        GTEST_SKIP() << "python3-aiosmtpd is not installed";
    SmtpSink sink(dir_.path());
    ASSERT_TRUE(sink.ready()) << sink.log();
    const Maildir& box = sink.box();
    const std::uint16_t port = sink.port();
    // Points the options at the local sink, with login enabled.
    options_.setString("mail_smtp", "127.0.0.1");
    options_.setInt("mail_port", port);
    options_.setBool("mail_auth", true);
    options_.setString("mail_login", "mailer");
    options_.setString("mail_passwd", "sendit");

    const MessageParams params{{"message", "%MONITOR_NAME% down"},
                               {"subject", "%MONITOR_NAME% is red"},
                               {"from", "%MONITOR_NAME% <orv@orv.test>"},
                               {"to", "Bob <bob@orv.test>"},
                               {"transport", "smtp"}};
    // runEmailAction returns the expanded message as its result.
    EXPECT_EQ(runEmailAction(params, options_, expandName), "web01 down");
    ASSERT_TRUE(box.waitFor(1));
    const std::string mail = box.messages().front();
    EXPECT_NE(mail.find("Subject: web01 is red"), std::string::npos) << mail;
    // The expander is applied to the subject and body, but the From header keeps the token.
    EXPECT_NE(mail.find("From: %MONITOR_NAME% <orv@orv.test>"), std::string::npos) << "the sender is not expanded";
    EXPECT_NE(mail.find("web01 down"), std::string::npos);
}

TEST_F(MessageActionsTest, JabberJidRules)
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
        Peer peer(legacyServer());
        options_.setString("jabber_jid", c.jid);
        options_.setString("jabber_passwd", "secret");
        options_.setBool("jabber_manual", c.manual);
        options_.setString("jabber_host", "127.0.0.1");
        // For example, peer port 40000 becomes 236608, whose low 16 bits give 40000 again.
        options_.setInt("jabber_port", 65536 * 3 + peer.port());  // the low 16 bits count
        std::string result;
        // result is set inside the lambda, so it stays empty whenever the run throws.
        const std::string error = failure([&] {
            result = runJabberAction({{"message", "%MONITOR_NAME% down"}, {"subject", "%MONITOR_NAME%"}}, options_, expandName);
        });
        EXPECT_EQ(error, c.error);
        if (std::string(c.streamTo).empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            EXPECT_EQ(peer.connections(), 0);
            continue;
        }
        // On success the result is the expanded message.
        EXPECT_EQ(result, "web01 down");
        ASSERT_TRUE(peer.waitForReceived(0, "</stream:stream>"));
        const std::string wire = peer.received(0);
        EXPECT_NE(wire.find(std::string("xmlns=\"jabber:client\" to=\"") + c.streamTo + "\""), std::string::npos) << wire;
        EXPECT_NE(wire.find("<username>alice</username>"), std::string::npos);
        // A missing "to" is an empty recipient.
        EXPECT_NE(wire.find("<message type=\"normal\" to=\"\"><subject>web01</subject><body>web01 down</body></message>"), std::string::npos)
            << wire;
    }
}

TEST_F(MessageActionsTest, JabberEmptyPortFailsToConnect)
{
    options_.setString("jabber_jid", "alice@127.0.0.1");
    options_.setInt("jabber_port", 0);
    EXPECT_EQ(failure([&] { runJabberAction({}, options_, expandName); }), "Can not connect to 127.0.0.1:0");
}

namespace {

// Runs `f` on a thread of its own inside the named network namespace.
bool insideNamespace(const std::string& name, const std::function<void()>& f)
{
    // entered stays false, and f is not called, if the namespace file cannot be opened or setns
    // fails.
    bool entered = false;
    // setns switches only the calling thread. A thread of its own keeps the test thread in its
    // namespace, and the switch ends when this thread ends.
    std::thread t([&] {
        const int fd = ::open(("/var/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        entered = ::setns(fd, CLONE_NEWNET) == 0;
        ::close(fd);
        if (entered)
            f();
    });
    // Joining before returning keeps entered, and the references f captured, valid for the whole
    // call.
    t.join();
    return entered;
}

// True only when a TCP connect to address:port succeeds from inside the namespace. The socket is
// closed at once either way.
bool acceptsInside(const std::string& name, const std::string& address, std::uint16_t port)
{
    bool ok = false;
    insideNamespace(name, [&] {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        ::inet_pton(AF_INET, address.c_str(), &a.sin_addr);
        ok = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        if (fd >= 0)
            ::close(fd);
    });
    return ok;
}

} // namespace

// Run by MailExchanger below, inside its namespace (ORV_MX_INNER set), where
// /etc/resolv.conf names the namespace's dnsmasq.
TEST(MailExchangerInner, DirectDelivery)
{
    // This test runs only when the outer test re-runs the binary inside its namespace with
    // ORV_MX_INNER set.
    if (!std::getenv("ORV_MX_INNER"))
        GTEST_SKIP() << "runs only inside the namespace MailExchanger makes";
    std::string host;
    // orv.test has MX records at preferences 10 and 20, so the host of preference 10 is chosen.
    EXPECT_TRUE(Email::lookupMx("orv.test", host));
    EXPECT_EQ(host, "mx10.orv.test");
    // nomx.test has an address record but no MX record, so the lookup reports false. An empty
    // domain reports false as well.
    EXPECT_FALSE(Email::lookupMx("nomx.test", host));
    EXPECT_FALSE(Email::lookupMx("", host));

    TempDir dir;
    LCOptions options(dir.path());
    options.setString("mail_smtp", "127.0.0.99");  // never used for direct delivery
    options.setInt("mail_port", 2525);
    options.setBool("mail_auth", true);
    options.setString("mail_login", "mailer");
    // One recipient goes through an MX record (mx10). The other domain has only an address, so it
    // is delivered to that address instead.
    for (const char* to : {"Bob <bob@orv.test>", "carol@nomx.test"}) {
        SCOPED_TRACE(to);
        const MessageParams params{{"message", "direct"}, {"to", to}, {"from", "orv@orv.test"}, {"transport", "auto"}};
        // An empty expander is passed, so no macros are involved.
        EXPECT_EQ(failure([&] { runEmailAction(params, options, {}); }), "");
    }
}

TEST(MailExchanger, TransportAutoPicksTheLowestPreference)
{
    // Root is needed for ip netns and for writing under /etc/netns.
    if (::geteuid() != 0 || !ServerProcess::haveProgram("/usr/sbin/dnsmasq") || !ServerProcess::haveProgram("/usr/bin/ip") ||
        !ServerProcess::havePythonModule("aiosmtpd"))
        GTEST_SKIP() << "needs root, dnsmasq, iproute2 and python3-aiosmtpd";
    // The process id keeps the namespace names of parallel runs apart.
    const std::string name = "orvmx" + std::to_string(::getpid());
    ASSERT_EQ(runCommand("ip netns add " + name + " && ip -n " + name + " link set lo up").status, 0);
    // "ip netns exec" puts this file in place of /etc/resolv.conf for the
    // programs it starts.
    const std::string etc = "/etc/netns/" + name;
    std::filesystem::create_directories(etc);
    {
        TempDir dir;
        // With one attempt and a two-second timeout, a failed lookup ends quickly.
        dir.write("resolv.conf", "nameserver 127.0.0.1\noptions attempts:1 timeout:2\n");
        // A copy is placed under /etc/netns, so the file outlives this temporary folder. It is
        // removed at the end of the test.
        std::filesystem::copy_file(dir.file("resolv.conf"), etc + "/resolv.conf");
    }
    TempDir dir;
    // Each SMTP server gets its own maildir, so every delivery can be traced to one server.
    Maildir box10(dir.file("box10")), box20(dir.file("box20")), boxA(dir.file("boxA"));
    {
        const std::vector<std::string> ns{"/usr/bin/ip", "netns", "exec", name};
        // Prefixes any command with "ip netns exec <name>", so it runs inside the namespace.
        auto inNs = [&](std::vector<std::string> argv) {
            argv.insert(argv.begin(), ns.begin(), ns.end());
            return argv;
        };
        // dnsmasq is started with no config file, no upstream servers and no hosts file, and
        // answers "test" names only from its own records. The MX record of preference 20 is listed
        // first, so the pick cannot come from record order. The three address records place mx10,
        // mx20 and nomx.test on separate loopback addresses.
        ServerProcess dns(inNs({"/usr/sbin/dnsmasq", "--keep-in-foreground", "--conf-file=/dev/null", "--no-resolv", "--no-hosts",
                                "--listen-address=127.0.0.1", "--bind-interfaces", "--port=53", "--user=root", "--pid-file=",
                                "--local=/test/", "--mx-host=orv.test,mx20.orv.test,20", "--mx-host=orv.test,mx10.orv.test,10",
                                "--host-record=mx10.orv.test,127.0.0.10", "--host-record=mx20.orv.test,127.0.0.20",
                                "--host-record=nomx.test,127.0.0.30"}),
                          {}, dir.file("dnsmasq.log"));
        // The same SMTP script runs once per loopback address, each on port 25 and writing into
        // its own maildir.
        const std::string script = ORV_SOURCE_DIR "/tests/monitoring/servers/smtp_server.py";
        ServerProcess mx10(inNs({ServerProcess::python(), script, "25", box10.path(), "--host=127.0.0.10"}), {}, dir.file("mx10.log"));
        ServerProcess mx20(inNs({ServerProcess::python(), script, "25", box20.path(), "--host=127.0.0.20"}), {}, dir.file("mx20.log"));
        ServerProcess plain(inNs({ServerProcess::python(), script, "25", boxA.path(), "--host=127.0.0.30"}), {}, dir.file("a.log"));
        // The servers are up once they accept inside the namespace.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        bool up = false;
        while (!up && std::chrono::steady_clock::now() < deadline) {
            up = acceptsInside(name, "127.0.0.10", 25) && acceptsInside(name, "127.0.0.20", 25) && acceptsInside(name, "127.0.0.30", 25) &&
                 acceptsInside(name, "127.0.0.1", 53);
            if (!up)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_TRUE(up) << dns.log() << mx10.log();

        char self[4096] = {};
        // readlink does not add a terminator. The zeroed buffer, with one byte held back, keeps
        // the path terminated.
        const ssize_t len = ::readlink("/proc/self/exe", self, sizeof self - 1);
        ASSERT_GT(len, 0);
        // Re-runs this same test binary inside the namespace, limited to the inner test. The
        // environment variable lets that test run there.
        const CommandResult inner = runCommand("ORV_MX_INNER=1 ip netns exec " + name + " " + shellQuote(self) +
                                               " --gtest_filter=MailExchangerInner.* 2>&1");
        // The status is 0 only if the inner test passed. Its output is shown when it did not.
        EXPECT_EQ(inner.status, 0) << inner.output;
        // Delivery can land slightly after the client finishes, so the test waits for each
        // maildir.
        EXPECT_TRUE(box10.waitFor(1));
        EXPECT_TRUE(boxA.waitFor(1));
    }
    // After the servers' scope has ended: one mail at preference 10, none at preference 20, and
    // one at the address-only host.
    EXPECT_EQ(box10.messages().size(), 1u);
    EXPECT_EQ(box20.messages().size(), 0u);
    EXPECT_EQ(boxA.messages().size(), 1u);
    // The namespace and its /etc/netns folder are removed, so no state outlives the test.
    runCommand("ip netns del " + name);
    std::filesystem::remove_all(etc);
}
