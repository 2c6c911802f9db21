// The TCP port check against scripted peers, through the whole engine.
#include "monitoring/LETCPHandler.h"
#include "monitoring/LEKindTable.h"
#include "support/EngineTest.h"
#include "HeldLookup.h"
#include "support/NetNamespace.h"
#include "support/ProtocolTest.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <map>
#include <string>

namespace {

using Peer = ScriptedPeer;

struct PortCase
{
    const char* name;
    std::vector<Peer::Step> script;
    Peer::Mode mode;
    bool timesOut;      // the check ends only when its time-out passes
    int color;
    const char* status;
};

const int kTimeout = 5;
const char* const kClosed = LETCPHandlerBase::kClosedWithoutAnswer;

} // namespace

class LETCPHandlerTest : public EngineTest
{
};

TEST_F(LETCPHandlerTest, EndsEachWayAPeerCanBehave)
{
    const PortCase cases[] = {
        {"answers the handshake", {Peer::expect("\r\n"), Peer::send("hello\r\n")}, Peer::Mode::Serve, false, ColorGreen, "Success."},
        {"answers in segments", {Peer::expect("\r\n"), Peer::sendSegments({"he", "llo", "\r\n"})}, Peer::Mode::Serve, false, ColorGreen, "Success."},
        {"speaks first", {Peer::send("220 ready\r\n")}, Peer::Mode::Serve, false, ColorGreen, "Success."},
        {"closes at accept", {Peer::close()}, Peer::Mode::Serve, false, ColorRed, kClosed},
        {"resets at accept", {Peer::reset()}, Peer::Mode::Serve, false, ColorRed, kClosed},
        {"closes after the handshake", {Peer::expect("\r\n"), Peer::close()}, Peer::Mode::Serve, false, ColorRed, kClosed},
        {"stays silent", {Peer::silent()}, Peer::Mode::Serve, true, ColorRed, "Connected, but no answer within 5 s."},
        {"never accepts", {}, Peer::Mode::NeverAccept, true, ColorRed, "Connect timed out."},
    };
    for (const PortCase& c : cases) {
        SCOPED_TRACE(c.name);
        Peer peer(c.script, c.mode);
        LNMonitor* m = tcpMonitor(peer.port(), kTimeout);
        proxy->add_handler(m, true);
        if (c.timesOut) {
            ASSERT_TRUE(waitForBegin(m));
            if (c.mode == Peer::Mode::Serve) {
                ASSERT_TRUE(peer.waitForReceived(0, "Test handshake\r\n"));
            }
            TestClock::advance(ACE_Time_Value(kTimeout + 1));
        }
        ASSERT_TRUE(waitForChecks(m, 1));
        const LNMonitor::Result r = m->result();
        EXPECT_EQ(r.color, c.color);
        EXPECT_EQ(r.statusText, c.status);
        EXPECT_EQ(r.runState, RunScheduled);
        if (c.timesOut)
            EXPECT_GE(r.responseTime, kTimeout * 1000);
        else
            EXPECT_LT(r.responseTime, kTimeout * 1000);
    }
}

TEST_F(LETCPHandlerTest, SendsTheHandshakeOnce)
{
    Peer peer({Peer::expect("\r\n"), Peer::send("ok\r\n")});
    LNMonitor* m = tcpMonitor(peer.port());
    ASSERT_TRUE(addAndWait(m));
    EXPECT_EQ(peer.received(0), "Test handshake\r\n");
}

// A connection that cannot be made says why after the text it always had:
// a closed port refuses, and a multicast address has no route a TCP
// connection could take (the system refuses it before a packet leaves). A
// connection that is never answered says "Connect timed out." (above).
TEST_F(LETCPHandlerTest, AFailedConnectSaysWhyItFailed)
{
    const struct
    {
        const char* ip;
        std::uint16_t port;
        const char* status;
    } cases[] = {
        {"127.0.0.1", ScriptedPeer::closedPort(), "Can not connect to port (connection refused)."},
        {"224.0.0.1", 7, "Can not connect to port (network unreachable)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ip);
        LNMonitor* m = monitor(MonitorTcp, c.port, 5, 3600, c.ip);
        ASSERT_TRUE(addAndWait(m));
        EXPECT_EQ(m->color(), ColorRed);
        EXPECT_EQ(m->statusText(), c.status);
        EXPECT_LT(m->result().responseTime, 5000);
    }
}

TEST_F(LETCPHandlerTest, PeerClosingWhileWeWriteLeavesTheProcessAlive)
{
    // The test is only worth something while SIGPIPE would end the process.
    struct sigaction current {};
    ASSERT_EQ(::sigaction(SIGPIPE, nullptr, &current), 0);
    ASSERT_EQ(current.sa_handler, SIG_DFL);
    Peer peer({Peer::reset()});
    for (int i = 0; i < 3; ++i) {
        LNMonitor* m = tcpMonitor(peer.port());
        ASSERT_TRUE(addAndWait(m));
        EXPECT_EQ(m->color(), ColorRed);
    }
}

TEST_F(LETCPHandlerTest, FirstResultChangesTheColourAndTheSecondOnlyRefreshes)
{
    Peer peer({Peer::expect("\r\n"), Peer::send("ok\r\n")});
    LNMonitor* m = tcpMonitor(peer.port());
    ASSERT_TRUE(addAndWait(m));
    proxy->checknow_handler(m);
    ASSERT_TRUE(waitForChecks(m, 2));
    EXPECT_EQ(sink.count(LEMessageSink::WM_MONITOR_RESULT, "gray", m->id()), 1);
    EXPECT_EQ(sink.count(LEMessageSink::WM_MONITOR_REFRESH, "HNDL: update state..", m->id()), 1);
    for (const LEMessage& msg : sink.messagesFor(m->id()))
        if (msg.message == LEMessageSink::WM_MONITOR_RESULT) {
            EXPECT_EQ(msg.color, ColorGreen);
            EXPECT_EQ(msg.runState, RunScheduled);
        }
    const LNMonStat stat = m->statistics();
    EXPECT_EQ(stat.greenCount, 2);
    ASSERT_EQ(stat.history.size(), 1u);
    EXPECT_EQ(stat.history[0].count, 2);
}

TEST_F(LETCPHandlerTest, NextCheckComesOneIntervalAfterTheTick)
{
    Peer peer({Peer::expect("\r\n"), Peer::send("ok\r\n")});
    LNMonitor* m = monitor(MonitorTcp, peer.port(), 5, 60);
    ASSERT_TRUE(addAndWait(m));
    TestClock::advance(ACE_Time_Value(61));
    ASSERT_TRUE(waitForChecks(m, 2));
    TestClock::advance(ACE_Time_Value(61));
    ASSERT_TRUE(waitForChecks(m, 3));
    EXPECT_EQ(peer.connections(), 3);
}

TEST_F(LETCPHandlerTest, HostNamesResolveAwayFromTheEngine)
{
    Peer peer({Peer::expect("\r\n"), Peer::send("ok\r\n")});
    LNMonitor* byIp = monitor(MonitorTcp, peer.port(), 5, 3600, "localhost");
    ASSERT_TRUE(addAndWait(byIp));
    EXPECT_EQ(byIp->color(), ColorGreen);

    LNMonitor* byName = monitor(MonitorTcp, peer.port(), 5, 3600, "");
    byName->device()->setAutoResolve(true);
    byName->device()->setHostName("localhost");
    ASSERT_TRUE(addAndWait(byName));
    EXPECT_EQ(byName->color(), ColorGreen);
    EXPECT_EQ(byName->device()->ipAddress(), "127.0.0.1");
}

TEST_F(LETCPHandlerTest, AutomaticResolutionWithoutHostNameIsBlack)
{
    LNMonitor* m = monitor(MonitorTcp, 7, 5, 3600, "127.0.0.9");
    m->device()->setAutoResolve(true);
    ASSERT_TRUE(addAndWait(m));
    EXPECT_EQ(m->color(), ColorBlack);
    EXPECT_EQ(m->statusText(), "Can not resolve IP address.");
    EXPECT_EQ(m->device()->ipAddress(), "127.0.0.9");
}

// A port stored as a text that only looks like one (a hand-edited project)
// was read from its first digits: " 8080" or "+8080" went to 8080 and
// "0x10" to port 0, and the check said the port was closed. Every kind of
// the engine's table that connects to its stored port ends black with the
// reason instead, and connects nowhere.
TEST_F(LETCPHandlerTest, AStoredPortTheRuleRefusesEndsTheCheckBlack)
{
    Peer peer({Peer::expect("\r\n"), Peer::send("ok\r\n")});
    const std::string port = std::to_string(peer.port());
    int kinds = 0;
    for (const LEKind& kind : le_kinds()) {
        if (kind.side != LESide::Tcp || LNMonitor::servicePortOf(kind.code, {{"serverPort", port}}) != peer.port())
            continue;
        ++kinds;
        for (const std::string& stored : {" " + port, "+" + port, "0" + port, std::string("0x10")}) {
            SCOPED_TRACE("kind " + std::to_string(kind.code) + " port \"" + stored + "\"");
            LNMonitor* m = monitor(kind.code, peer.port());
            m->setParam("serverPort", stored);
            ASSERT_TRUE(addAndWait(m));
            EXPECT_EQ(m->color(), ColorBlack);
            const std::string why = "port \"" + stored + "\" is not a whole number.";
            EXPECT_NE(m->statusText().find(why), std::string::npos) << m->statusText();
        }
    }
    EXPECT_EQ(kinds, 10);
    EXPECT_EQ(peer.connections(), 0);
}

TEST_F(LETCPHandlerTest, MonitorWithoutAddressFailsInsteadOfCheckingThisComputer)
{
    // A connect to 0.0.0.0 would reach a service of this computer.
    Peer peer({Peer::expect("\r\n"), Peer::send("ok\r\n")});
    for (const char* ip : {"", "0.0.0.0"}) {
        SCOPED_TRACE(ip);
        LNMonitor* m = monitor(MonitorTcp, peer.port(), 5, 3600, ip);
        ASSERT_TRUE(addAndWait(m));
        EXPECT_EQ(m->color(), ColorRed);
        EXPECT_EQ(m->statusText(), "Can not connect to port (no address to connect to).");
    }
    EXPECT_EQ(peer.connections(), 0);
}

// A device whose name no longer resolves: the check could not run, so it ends
// black with the reason, whether the device looks its host name up or holds
// the name in its address field, and it never connects anywhere (a server
// still answers at the address the device had before).
TEST_F(LETCPHandlerTest, ANameThatNoLongerResolvesEndsBlack)
{
    HeldLookup names(std::map<std::string, std::string>{});
    ProcessLookupScope scope(names);
    Peer peer({Peer::expect("\r\n"), Peer::send("ok\r\n")});
    const struct
    {
        const char* name;
        int kind;
        bool autoResolve;
    } cases[] = {
        {"TCP, host name looked up", MonitorTcp, true},
        {"TCP, name in the address field", MonitorTcp, false},
        {"HTTP, host name looked up", MonitorHttp, true},
        {"HTTP, name in the address field", MonitorHttp, false},
        {"SMTP, host name looked up", MonitorSmtp, true},
        {"SMTP, name in the address field", MonitorSmtp, false},
        {"POP3, name in the address field", MonitorPop3, false},
    };
    int lookups = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LNMonitor* m = monitor(c.kind, peer.port(), 5, 3600, c.autoResolve ? "127.0.0.1" : "gone.invalid");
        if (c.kind == MonitorHttp)
            m->setParam("request", "/");
        if (c.autoResolve) {
            m->device()->setAutoResolve(true);
            m->device()->setHostName("gone.invalid");
        }
        ASSERT_TRUE(addAndWait(m));
        EXPECT_EQ(m->color(), ColorBlack) << m->statusText();
        EXPECT_EQ(m->statusText(), "Can not resolve IP address.");
        EXPECT_GT(names.answered(), lookups);
        lookups = names.answered();
    }
    EXPECT_EQ(peer.connections(), 0);
}

// The port picks of binary services (DNS 53, LDAP 389, HTTPS 443...) were
// red against working servers: the check sent "Test handshake\r\n", which
// such a service never answers, and said "Connect timed out." though the
// connection was taken at once. On those ports the accepted connection is
// the check; on the others a silent service is red and says it connected.
// The services are listeners on loopback in a network namespace of the
// test's own, where the well-known ports are free; they accept and say
// nothing.
class LETCPHandlerPortsTest : public ProtocolTest
{
};

TEST_F(LETCPHandlerPortsTest, BinaryServicesAreCheckedByTheConnectionAlone)
{
    NetNamespace net;
    if (!net.ready())
        GTEST_SKIP() << net.why();
    struct Case
    {
        int port;
        int color;
        std::string status;
        std::string received;
    };
    std::vector<Case> cases;
    for (const int port : LETCPHandler::kConnectOnlyPorts)
        cases.push_back({port, ColorGreen, LETCPHandler::kConnectedText, ""});
    for (const int port : {7, 80, 8080})
        cases.push_back({port, ColorRed, "Connected, but no answer within 5 s.", "Test handshake\r\n"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        ASSERT_TRUE(net.inside([&] {
            const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            ASSERT_GE(listener, 0);
            sockaddr_in at{};
            at.sin_family = AF_INET;
            at.sin_port = htons(static_cast<std::uint16_t>(c.port));
            at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
            ASSERT_EQ(::listen(listener, 4), 0);
            LNMonitor* m = newMonitor(MonitorTcp, static_cast<std::uint16_t>(c.port));
            // The kernel takes the connection into the backlog; nothing ever
            // answers, so a check that waits for an answer times out once
            // its line has arrived.
            int accepted = -1;
            std::string received;
            const auto readSoFar = [&] {
                if (accepted < 0)
                    accepted = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                char bytes[64];
                ssize_t n = 0;
                while (accepted >= 0 && (n = ::recv(accepted, bytes, sizeof bytes, 0)) > 0)
                    received.append(bytes, static_cast<std::size_t>(n));
                return received;
            };
            const Outcome o = c.color == ColorRed
                                  ? check<LETCPHandler>(m, [&] { return readSoFar() == c.received; })
                                  : check<LETCPHandler>(m);
            EXPECT_TRUE(o.ended);
            EXPECT_EQ(o.color, c.color);
            EXPECT_EQ(o.status, c.status);
            EXPECT_EQ(readSoFar(), c.received);
            EXPECT_GE(accepted, 0);
            if (accepted >= 0)
                ::close(accepted);
            ::close(listener);
        }));
    }
}
