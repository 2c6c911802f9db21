// The e-mail action: a firing through the frame mails the expanded texts
// through the options' server and leaves one record; failures become error
// records without the password; "transport" "auto" delivers to the mail
// exchanger of lowest preference (dnsmasq in a network namespace the test
// makes).
#include "actions/Email.h"
#include "actions/LNAMsgEmail.h"

#include "common/Cryptography.h"
#include "common/LCError.h"
#include "common/LCOptions.h"
#include "model/LNEnums.h"
#include "RunCommand.h"
#include "ScriptedPeer.h"
#include "ServerProcess.h"
#include "TempDir.h"
#include "support/ActionRun.h"
#include "support/Maildir.h"
#include "support/SmtpSink.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

namespace {

// The process's options (what a run reads) pointed at a server; restored
// to empty afterwards, so other tests find them as they were.
class MailOptions
{
public:
    MailOptions(std::uint16_t port, const std::string& password)
    {
        LCOptions& o = *LCOptions::instance();
        o.setString("mail_smtp", "127.0.0.1");
        o.setInt("mail_port", port);
        o.setBool("mail_auth", true);
        o.setString("mail_login", "mailer");
        o.setString("mail_passwd", password);
    }
    ~MailOptions()
    {
        LCOptions& o = *LCOptions::instance();
        for (const char* key : {"mail_smtp", "mail_port", "mail_auth", "mail_login", "mail_passwd"})
            o.setString(key, "");
    }
};

} // namespace

TEST(LNAMsgEmail, FiringMailsTheExpandedTexts)
{
    if (!SmtpSink::installed())
        GTEST_SKIP() << "python3-aiosmtpd is not installed";
    TempDir dir;
    SmtpSink sink(dir.path());
    ASSERT_TRUE(sink.ready()) << sink.log();
    ActionHost host;
    const LNAction::Params params{{"message", "%MONITOR_NAME% down"},
                                  {"subject", "%MONITOR_NAME% is %MONITOR_COLOR%"},
                                  {"from", "%MONITOR_NAME% <orv@orv.test>"},
                                  {"to", "Bob <bob@orv.test>"},
                                  {"transport", "smtp"}};
    {
        MailOptions options(sink.port(), "sendit");
        LNAction* a = host.add(ActionMsgEmail, "mail ok", params);
        host.run(a);
        EXPECT_EQ(a->params(), params) << "a run adds no key";
        LNAction* refused = host.add(ActionMsgEmail, "mail refused", params);
        MailOptions wrong(sink.port(), "n0t-the-pass");
        host.run(refused);
    }
    const auto ok = recordsOf("mail ok");
    ASSERT_EQ(ok.size(), 1u);
    EXPECT_EQ(ok[0].value("IS_ERROR"), "false");
    // The body may be empty: the result says the mail went, and to whom.
    EXPECT_EQ(ok[0].value("RESULT"), "Mail sent to Bob <bob@orv.test>.");
    EXPECT_EQ(ok[0].value("ACTION_TYPE"), "6");
    ASSERT_TRUE(sink.box().waitFor(1));
    const std::string mail = sink.box().messages().front();
    EXPECT_NE(mail.find("Subject: web01 is RED"), std::string::npos) << mail;
    EXPECT_NE(mail.find("From: %MONITOR_NAME% <orv@orv.test>"), std::string::npos) << "the sender is not expanded";
    EXPECT_NE(mail.find("web01 down"), std::string::npos);

    const auto refused = recordsOf("mail refused");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].value("IS_ERROR"), "true");
    const std::string text = refused[0].value("RESULT");
    EXPECT_EQ(text.rfind("SMTP server wrong reply (535", 0), 0u) << text;
    EXPECT_EQ(text.find("n0t-the-pass"), std::string::npos);
    EXPECT_EQ(text.find(base64Encode(std::string("n0t-the-pass"))), std::string::npos);
}

// With no server in the options the run said "Can not bind address :25.".
TEST(LNAMsgEmail, WithoutAMailServerTheRunSaysNoneIsSet)
{
    ActionHost host;
    LCOptions& o = *LCOptions::instance();
    o.setString("mail_smtp", "");
    o.setInt("mail_port", 25);
    LNAction* a = host.add(ActionMsgEmail, "mail nowhere",
                           {{"message", "down"}, {"from", "orv@orv.test"}, {"to", "bob@orv.test"}, {"transport", "smtp"}});
    host.run(a);
    o.setString("mail_port", "");
    const auto records = recordsOf("mail nowhere");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].value("IS_ERROR"), "true");
    EXPECT_EQ(records[0].value("RESULT"), "No mail server is set in the options.");
}

TEST(LNAMsgEmail, ClosingSignalEndsAWaitingRun)
{
    ScriptedPeer peer({ScriptedPeer::send("220 mail.test\r\n"), ScriptedPeer::silent()});
    ActionHost host;
    MailOptions options(peer.port(), "sendit");
    LNAction* a = host.add(ActionMsgEmail, "mail closing", {{"message", "m"}, {"to", "bob@orv.test"}});
    a->fire();
    ASSERT_TRUE(peer.waitForReceived(0, "\r\n"));
    LNAction::raiseClosing();
    a->wait();
    LNAction::resetClosing();
    const auto records = recordsOf("mail closing");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].value("RESULT"), "Program is closing.");
}

namespace {

// Runs `f` on a thread of its own inside the named network namespace.
bool insideNamespace(const std::string& name, const std::function<void()>& f)
{
    bool entered = false;
    std::thread t([&] {
        const int fd = ::open(("/var/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        entered = ::setns(fd, CLONE_NEWNET) == 0;
        ::close(fd);
        if (entered)
            f();
    });
    t.join();
    return entered;
}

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
    if (!std::getenv("ORV_MX_INNER"))
        GTEST_SKIP() << "runs only inside the namespace MailExchanger makes";
    std::string host;
    EXPECT_TRUE(Email::lookupMx("orv.test", host));
    EXPECT_EQ(host, "mx10.orv.test");
    EXPECT_FALSE(Email::lookupMx("nomx.test", host));
    EXPECT_FALSE(Email::lookupMx("", host));

    TempDir dir;
    LCOptions options(dir.path());
    options.setString("mail_smtp", "127.0.0.99");  // never used for direct delivery
    options.setInt("mail_port", 2525);
    options.setBool("mail_auth", true);
    options.setString("mail_login", "mailer");
    for (const char* to : {"Bob <bob@orv.test>", "carol@nomx.test"}) {
        SCOPED_TRACE(to);
        const LNAMsgEmail::Settings settings = LNAMsgEmail::read({{"message", "direct"}, {"to", to}, {"from", "orv@orv.test"}, {"transport", "auto"}});
        EXPECT_TRUE(settings.direct);
        EXPECT_EQ(failureText([&] { LNAMsgEmail::send(settings, options); }), "");
    }
    // A domain with neither an MX record nor an address: the text says the
    // name was not found, not that an address could not be bound.
    const LNAMsgEmail::Settings lost =
        LNAMsgEmail::read({{"message", "direct"}, {"to", "dan@nohost.test"}, {"from", "orv@orv.test"}, {"transport", "auto"}});
    EXPECT_EQ(failureText([&] { LNAMsgEmail::send(lost, options); }),
              "Can not find a mail server for nohost.test: it has no MX record and its name could not be resolved "
              "(Name or service not known).");
}

TEST(MailExchanger, TransportAutoPicksTheLowestPreference)
{
    if (::geteuid() != 0 || !ServerProcess::haveProgram("/usr/sbin/dnsmasq") || !ServerProcess::haveProgram("/usr/bin/ip") ||
        !ServerProcess::havePythonModule("aiosmtpd"))
        GTEST_SKIP() << "needs root, dnsmasq, iproute2 and python3-aiosmtpd";
    const std::string name = "orvmx" + std::to_string(::getpid());
    ASSERT_EQ(runCommand("ip netns add " + name + " && ip -n " + name + " link set lo up").status, 0);
    TempDir dir;
    // The inner run's name server: bound over /etc/resolv.conf inside the
    // mount namespace "ip netns exec" makes, so the machine's file stays as
    // it is.
    dir.write("resolv.conf", "nameserver 127.0.0.1\noptions attempts:1 timeout:2\n");
    Maildir box10(dir.file("box10")), box20(dir.file("box20")), boxA(dir.file("boxA"));
    {
        const std::vector<std::string> ns{"/usr/bin/ip", "netns", "exec", name};
        auto inNs = [&](std::vector<std::string> argv) {
            argv.insert(argv.begin(), ns.begin(), ns.end());
            return argv;
        };
        // "--log-facility=-": its log to its stderr (dnsmasq.log), not to the
        // machine's syslog.
        ServerProcess dns(inNs({"/usr/sbin/dnsmasq", "--keep-in-foreground", "--log-facility=-", "--conf-file=/dev/null", "--no-resolv", "--no-hosts",
                                "--listen-address=127.0.0.1", "--bind-interfaces", "--port=53", "--user=root", "--pid-file=",
                                "--local=/test/", "--mx-host=orv.test,mx20.orv.test,20", "--mx-host=orv.test,mx10.orv.test,10",
                                "--host-record=mx10.orv.test,127.0.0.10", "--host-record=mx20.orv.test,127.0.0.20",
                                "--host-record=nomx.test,127.0.0.30"}),
                          {}, dir.file("dnsmasq.log"));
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
        const ssize_t len = ::readlink("/proc/self/exe", self, sizeof self - 1);
        ASSERT_GT(len, 0);
        const std::string innerRun = "mount --bind " + shellQuote(dir.file("resolv.conf")) +
                                     " /etc/resolv.conf && exec " + shellQuote(self) +
                                     " --gtest_filter=MailExchangerInner.*";
        const CommandResult inner =
            runCommand("ORV_MX_INNER=1 ip netns exec " + name + " sh -c " + shellQuote(innerRun) + " 2>&1");
        EXPECT_EQ(inner.status, 0) << inner.output;
        // It has answered by now, so it has logged its start: into the
        // test's folder.
        EXPECT_NE(dns.log().find("started, version"), std::string::npos) << dns.log();
        EXPECT_TRUE(box10.waitFor(1));
        EXPECT_TRUE(boxA.waitFor(1));
    }
    EXPECT_EQ(box10.messages().size(), 1u);
    EXPECT_EQ(box20.messages().size(), 0u);
    EXPECT_EQ(boxA.messages().size(), 1u);
    runCommand("ip netns del " + name);
}
