// The DNS check asks the monitored server itself over TCP: the query it
// sends, how it reads answers, and dnsmasq with names it knows and not.
#include "monitoring/LEDNSHandler.h"
#include "support/ProtocolTest.h"
#include "ServerProcess.h"

#include "TempDir.h"

namespace {

using Peer = ScriptedPeer;

// Each value is narrowed to one char, so the tests can spell wire messages byte by byte: for
// example, 0xc0 becomes the byte 0xc0.
std::string bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(v));
    return s;
}

// An answer to a query for "a.test" with `id`, `rcode` and the given
// records after the question, each pointing back at the question's name.
std::string answer(std::uint16_t id, int rcode, const std::vector<std::string>& records)
{
    // The 12-byte DNS header. It starts with the id, big-endian, so id 7 gives 0, 7. The 0x81 sets
    // the response bit, and the low four bits of the fourth byte carry the rcode, so rcode 3 gives
    // 0x83. Then come one question, records.size() answers and no authority or additional records.
    std::string m = bytes({id >> 8, id & 0xff, 0x81, 0x80 | rcode, 0, 1, 0, static_cast<int>(records.size()), 0, 0, 0, 0});
    // The question is "a.test" as labels of length 1 and 4 closed by a zero byte, then type A and
    // class IN. Header and question end at offset 24.
    m += bytes({1, 'a', 4, 't', 'e', 's', 't', 0, 0, 1, 0, 1});
    for (const std::string& r : records)
        m += r;
    return m;
}

// Each record opens with 0xc0 12, a compression pointer to offset 12 where the question's name
// starts. Then come type, class IN, a TTL of 60 and the data length: here type A with four address
// bytes.
const std::string kARecord = bytes({0xc0, 12, 0, 1, 0, 1, 0, 0, 0, 60, 0, 4, 10, 1, 2, 3});
// A CNAME whose two data bytes point back at the same name, so it adds no address of its own.
const std::string kCname = bytes({0xc0, 12, 0, 5, 0, 1, 0, 0, 0, 60, 0, 2, 0xc0, 12});
// An AAAA record with 16 address bytes, which holds no IPv4 address.
const std::string kAaaa = bytes({0xc0, 12, 0, 28, 0, 1, 0, 0, 0, 60, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});

// Puts the two-byte big-endian length that DNS over TCP sends before each message: a 40-byte
// message gets 0, 40.
std::string framed(const std::string& message)
{
    return bytes({static_cast<int>(message.size() >> 8), static_cast<int>(message.size() & 0xff)}) + message;
}

} // namespace

class LEDNSHandlerTest : public ProtocolTest
{
};

TEST_F(LEDNSHandlerTest, QueryForTheName)
{
    // makeQuery returns the framed query. Its flags 0x01 0x00 ask for recursion, and the question
    // ends with type A, class IN.
    const std::string q = LEDNSHandler::makeQuery("www.example.org.", 0x1234);
    const std::string expected = framed(bytes({0x12, 0x34, 0x01, 0x00, 0, 1, 0, 0, 0, 0, 0, 0, 3, 'w', 'w', 'w', 7, 'e', 'x', 'a', 'm', 'p', 'l', 'e', 3,
                                                'o', 'r', 'g', 0, 0, 1, 0, 1}));
    EXPECT_EQ(q, expected);
    // Each bad name yields an empty string instead of a query: empty, only the root, an empty
    // label, a 64-byte label (one more than a label may hold) and a 254-byte name.
    for (const std::string& bad : {std::string(), std::string("."), std::string("a..b"), std::string(64, 'x') + ".test",
                                   std::string(254, 'x')})
        EXPECT_EQ(LEDNSHandler::makeQuery(bad, 1), "") << bad;
}

TEST_F(LEDNSHandlerTest, AnswerNeedsNoErrorAndAnARecord)
{
    struct Case { const char* name; std::string message; bool passes; };
    // "record cut short" keeps 30 bytes: 24 of header and question plus 6 of the 16-byte A record,
    // so the address never arrives. "too short for a header" has 3 bytes, fewer than the 12 a
    // header needs.
    const Case cases[] = {
        {"A record", answer(7, 0, {kARecord}), true},
        {"CNAME, then A", answer(7, 0, {kCname, kARecord}), true},
        {"no record", answer(7, 0, {}), false},
        {"only AAAA", answer(7, 0, {kAaaa}), false},
        {"NXDOMAIN", answer(7, 3, {}), false},
        {"SERVFAIL with a record", answer(7, 2, {kARecord}), false},
        {"another query's answer", answer(8, 0, {kARecord}), false},
        {"record cut short", answer(7, 0, {kARecord}).substr(0, 30), false},
        {"too short for a header", bytes({0, 7, 0x81}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only NOERROR with an A record, under the id asked for (7), passes; a CNAME before the A
        // record is stepped over.
        EXPECT_EQ(LEDNSHandler::answersWithAddress(c.message, 7), c.passes);
    }
}

// A red DNS check said only "Fail.": it says whether there was no answer,
// the name was not found or the answer did not match, with the rcode.
TEST_F(LEDNSHandlerTest, ARedAnswerSaysWhatTheServerAnswered)
{
    std::string query = answer(7, 0, {});
    query[2] = 0x01;  // the query bit clear: a question sent back
    // At 150 bytes the name is longer than kQuotedNameLimit, so the status quotes only its first
    // kQuotedNameLimit bytes.
    const std::string longName = std::string(150, 'n');
    struct Case { const char* name; std::string message; std::string asked; std::string fault; };
    const Case cases[] = {
        {"A record", answer(7, 0, {kARecord}), "a.test", ""},
        {"NXDOMAIN", answer(7, 3, {}), "a.test", "The name \"a.test\" was not found (NXDOMAIN, rcode 3)."},
        {"SERVFAIL with a record", answer(7, 2, {kARecord}), "a.test", "The server could not answer for \"a.test\" (SERVFAIL, rcode 2)."},
        {"REFUSED", answer(7, 5, {}), "a.test", "The server could not answer for \"a.test\" (REFUSED, rcode 5)."},
        {"a code without a name", answer(7, 11, {}), "a.test", "The server could not answer for \"a.test\" (rcode 11)."},
        {"no record", answer(7, 0, {}), "a.test", "The answer did not match: it holds no IPv4 address for \"a.test\" (NOERROR, rcode 0)."},
        {"only AAAA", answer(7, 0, {kAaaa}), "a.test", "The answer did not match: it holds no IPv4 address for \"a.test\" (NOERROR, rcode 0)."},
        {"another query's answer", answer(8, 0, {kARecord}), "a.test", "The answer did not match: it answers another query."},
        {"a query, not an answer", query, "a.test", "The server sent a query, not an answer."},
        {"record cut short", answer(7, 0, {kARecord}).substr(0, 30), "a.test", "The answer for \"a.test\" is cut short (NOERROR, rcode 0)."},
        {"too short for a header", bytes({0, 7, 0x81}), "a.test", "The server's answer is too short to be a DNS answer."},
        {"a long name is cut", answer(7, 3, {}), longName,
         "The name \"" + longName.substr(0, LEDNSHandler::kQuotedNameLimit) + "\" was not found (NXDOMAIN, rcode 3)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LEDNSHandler::answerFault(c.message, 7, c.asked), c.fault);
        // For every case an empty fault goes with a passing answer and any fault with a failing
        // one, so the two functions agree.
        EXPECT_EQ(LEDNSHandler::answersWithAddress(c.message, 7), c.fault.empty());
    }
    // Through a check: an answer the server cut short by closing.
    Peer peer({Peer::expect(bytes({1, 'a', 4, 't', 'e', 's', 't', 0})), Peer::send(framed(answer(7, 0, {kARecord})).substr(0, 9)),
               Peer::close()});
    // The peer waits for the query's encoded name, then sends the length and only 7 bytes of the
    // message before closing. The status names the early close, not a fault in the fragment.
    LNMonitor* m = newMonitor(MonitorDns, peer.port(), {{"compName", "a.test"}});
    const Outcome o = check<LEDNSHandler>(m);
    ASSERT_TRUE(o.ended);
    EXPECT_EQ(o.color, ColorRed);
    EXPECT_EQ(o.status, "The server closed the connection before its answer was complete.");
}

TEST_F(LEDNSHandlerTest, ReadsTheAnswerToItsLength)
{
    // Five bytes of a longer answer, then silence: the check waits for the
    // rest its length announced instead of judging the fragment.
    Peer peer({Peer::expect(bytes({1, 'a', 4, 't', 'e', 's', 't', 0})), Peer::sendSegments({framed(answer(7, 0, {kARecord})).substr(0, 5)}), Peer::silent()});
    LNMonitor* m = newMonitor(MonitorDns, peer.port(), {{"compName", "a.test"}});
    // The five bytes are the two length bytes and three header bytes. The check is given the
    // condition that the peer has received its query.
    const Outcome o = check<LEDNSHandler>(m, [&] { return peer.received(0).size() > 0; });
    ASSERT_TRUE(o.ended);
    // The outcome is the 5 s timeout, so the fragment was never judged as an answer.
    EXPECT_EQ(o.status, "Connected, but no answer within 5 s.");
}

TEST_F(LEDNSHandlerTest, UnusableNameEndsBlackBeforeSending)
{
    // A line break is refused by the check's rules before it connects.
    struct Case { const char* name; const char* status; bool connects; };
    const Case cases[] = {
        {"", "Parameter \"compName\" is not a name that can be looked up.", true},
        {"a\r\nb", "Parameter \"compName\" holds a line break.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        Peer peer({Peer::expect(), Peer::silent()});
        LNMonitor* m = newMonitor(MonitorDns, peer.port(), {{"compName", c.name}});
        const Outcome o = check<LEDNSHandler>(m);
        ASSERT_TRUE(o.ended);
        EXPECT_EQ(o.color, ColorBlack);
        EXPECT_EQ(o.status, c.status);
        // A line break ends the check before it connects, so the peer sees no connection.
        if (!c.connects) {
            EXPECT_EQ(peer.connections(), 0);
            continue;
        }
        // An empty name is refused only after connecting, and nothing reaches the peer on that
        // connection.
        ASSERT_TRUE(peer.waitForConnections(1));
        EXPECT_EQ(peer.received(0), "");
    }
}

TEST_F(LEDNSHandlerTest, Dnsmasq)
{
    // Skipped, not failed, on machines without dnsmasq.
    if (!ServerProcess::haveProgram("/usr/sbin/dnsmasq"))
        GTEST_SKIP() << "dnsmasq is not installed (Debian package dnsmasq; scripts/install-deps.sh installs it)";
    TempDir root;
    const std::uint16_t port = ServerProcess::freePort();
    // "--log-facility=-": its log to its stderr (the server's log file), not
    // to the machine's syslog.
    ServerProcess server({"/usr/sbin/dnsmasq", "--no-daemon", "--log-facility=-", "--conf-file=/dev/null", "--port=" + std::to_string(port),
                          "--listen-address=127.0.0.1", "--bind-interfaces", "--no-resolv", "--no-hosts", "--pid-file=", "--local=/test/",
                          "--address=/known.test/10.1.2.3"},
                         {port}, root.file("server.log"));
    // On failure the assertion prints the server's log.
    ASSERT_TRUE(server.ready()) << server.log();

    struct Case { const char* name; int color; const char* status; };
    const Case cases[] = {
        {"known.test", ColorGreen, "Success."},
        {"www.known.test", ColorGreen, "Success."},
        {"unknown.test", ColorRed, "The name \"unknown.test\" was not found (NXDOMAIN, rcode 3)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LNMonitor* m = newMonitor(MonitorDns, port, {{"compName", c.name}});
        const Outcome o = check<LEDNSHandler>(m);
        ASSERT_TRUE(o.ended);
        EXPECT_EQ(o.color, c.color);
        EXPECT_EQ(o.status, c.status);
    }
}
