// The XMPP client: element framing, reply parsing, the digest, and whole
// dialogues with scripted servers (legacy login, refusals, split replies,
// early close, the closing signal).
#include "actions/Jabber.h"

#include "common/Cryptography.h"
#include "common/LCError.h"
#include "common/LCMaintainLog.h"
#include "ScriptedPeer.h"
#include "TempDir.h"
#include "support/XmppServers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using Peer = ScriptedPeer;

// A server header with no version attribute: the client takes the legacy path and reads no
// stream:features.
const char kHeader[] =
    "<?xml version='1.0'?><stream:stream xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams' id='abc123' from='orv.test'>";
// The same header with version='1.0', after which the client waits for stream:features.
const char kHeader10[] =
    "<?xml version='1.0'?><stream:stream xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams' id='abc123' from='orv.test' "
    "version='1.0'>";
// An auth_1 reply that offers digest login, so the client goes on to send auth_2 with a digest.
const char kAuth1Digest[] =
    "<iq type='result' id='auth_1'><query xmlns='jabber:iq:auth'><username>alice</username><digest/><resource/></query></iq>";

// What one run ends with: its first error and the resource it used.
struct Delivery
{
    std::string error;  // "" on success
    std::string resource;
};

// login, message, close against a server on loopback, as the action does.
Delivery deliverTo(std::uint16_t port, const std::string& user, const std::string& password, const std::string& subject,
                   const std::string& body, const std::string& to = "bob@orv.test", MessageStream::Closing closing = {})
{
    // The closing callback lets a caller end a run that is waiting on a silent server, as the
    // closing-signal test does.
    Jabber jabber(std::move(closing));
    jabber.setUser(user);
    jabber.setPassword(password);
    jabber.setHost("127.0.0.1");
    jabber.setPort(port);
    jabber.setDomain("orv.test");
    // The resource is read before login so a test can compare it with the one sent in auth_2.
    Delivery run{"", jabber.resource()};
    // The first LCError from any of the three steps ends the run and becomes its error; the steps
    // after it are skipped.
    try {
        jabber.login();
        jabber.sendMessage(to, subject, body);
        jabber.closeStream();
    } catch (const LCError& e) {
        run.error = e.message();
    }
    return run;
}

// As alice, to bob.
Delivery deliver(std::uint16_t port, const std::string& subject = "web01", const std::string& body = "down",
                 MessageStream::Closing closing = {})
{
    return deliverTo(port, "alice", "secret", subject, body, "bob@orv.test", std::move(closing));
}

// Builds the script of a legacy server. It waits for the client's header, answers with kHeader,
// offers digest in auth_1, answers auth_2 with auth2Reply, then waits for the message.
// afterMessage replaces the default exchange of closing tags, so cases can script a refusal or an
// early close instead.
std::vector<Peer::Step> legacyServer(const std::string& auth2Reply = "<iq type='result' id='auth_2'/>",
                                     std::vector<Peer::Step> afterMessage = {Peer::expect("</stream:stream>"), Peer::send("</stream:stream>"),
                                                                             Peer::close()})
{
    // The first expect matches the end of the client's stream header, which carries version="1.0".
    std::vector<Peer::Step> s{Peer::expect("version=\"1.0\">"), Peer::send(kHeader),     Peer::expect("</iq>"), Peer::send(kAuth1Digest),
                              Peer::expect("</iq>"),            Peer::send(auth2Reply), Peer::expect("</message>")};
    s.insert(s.end(), afterMessage.begin(), afterMessage.end());
    return s;
}

} // namespace

// elementEnd returns the index just past the first complete element, or npos when the element is
// cut off or the text does not begin with a tag. For <presence/>rest that index is 11, the length
// of <presence/>. Quotes, comments and CDATA are skipped, so a > or </m> inside them does not end
// the element.
TEST(JabberFraming, ElementEnd)
{
    struct Case { const char* name; const char* text; long end; bool streamEnd; };
    const Case cases[] = {
        {"empty element", "<presence/>rest", 11, false},
        {"nested", "<iq><query><a/></query></iq><x/>", 28, false},
        {"incomplete", "<iq><query></query>", -1, false},
        {"cut in a tag", "<iq type='res", -1, false},
        {"quoted >", "<iq id='a>b'/>", 14, false},
        {"quoted />", "<iq id=\"a/\"></iq>", 17, false},
        {"comment and cdata", "<m><!-- </m> --><![CDATA[</m>]]></m>", 36, false},
        {"stream end", "</stream:stream>", 16, true},
        {"text first", "abc<x/>", -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as true so each case checks that the flag is cleared as well as set for the
        // closing stream tag.
        bool streamEnd = true;
        const std::size_t end = Jabber::elementEnd(c.text, 0, streamEnd);
        EXPECT_EQ(end, c.end < 0 ? std::string::npos : static_cast<std::size_t>(c.end));
        EXPECT_EQ(streamEnd, c.streamEnd);
    }
}

// The path names elements from the outermost inward. Names match the part after a prefix, so
// stream finds stream:stream and features finds stream:features. A missing attribute gives an
// empty string.
TEST(JabberParse, GetAttribute)
{
    const std::string header = std::string(kHeader) + "<stream:features><auth xmlns='http://jabber.org/features/iq-auth'/></stream:features>"
                                                      "</stream:stream>";
    EXPECT_EQ(Jabber::getAttribute(header, {"stream"}, "id"), "abc123");
    EXPECT_EQ(Jabber::getAttribute(header, {"stream"}, "version"), "");
    EXPECT_EQ(Jabber::getAttribute(header, {"stream", "features", "auth"}, "xmlns"), "http://jabber.org/features/iq-auth");
    EXPECT_EQ(Jabber::getAttribute("<iq type='error'/>", {"iq"}, "type"), "error");
    EXPECT_EQ(Jabber::getAttribute("<iq/>", {"iq"}, "type"), "");
    // A missing child stops the walk where it is.
    EXPECT_EQ(Jabber::getAttribute("<iq type='x'><a/></iq>", {"iq", "b"}, "type"), "x");
    EXPECT_EQ(Jabber::getAttribute("<iq Type='x'/>", {"iq"}, "type"), "") << "names compare with case";

    // Each of these throws the same parse error: an unclosed tag, text that is not XML, an empty
    // string, a root other than the path's first name, and a root that differs only in case.
    for (const char* bad : {"<iq type='a'>", "not xml", "", "<stream:error><conflict/></stream:error>", "<IQ/>"}) {
        SCOPED_TRACE(bad);
        try {
            Jabber::getAttribute(bad, {"iq"}, "type");
            ADD_FAILURE() << "no error";
        } catch (const LCError& e) {
            EXPECT_EQ(e.message(), "XMPP proto parse error");
        }
    }
}

// digest hashes the id and the password joined together. That is why abc with no password and ab
// with c give the same SHA-1 hex, and why an empty password gives the plain SHA-1 of the id.
TEST(JabberParse, Digest)
{
    // "class": OpenSSL's SHA1() function, declared by a file batched with
    // this one, would otherwise hide our class.
    class SHA1 plain;
    plain.input("abc123", 6);
    EXPECT_EQ(Jabber::digest("abc123", ""), plain.hexDigest()) << "an empty password digests the id alone";
    EXPECT_EQ(Jabber::digest("abc", ""), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Jabber::digest("ab", "c"), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(JabberParse, PacketEscapes)
{
    Jabber::Packet p;
    // raw appends its text as given. text escapes the five XML special characters. It also
    // replaces a control byte, and a byte that is not valid UTF-8, with the same three bytes each,
    // while é passes through unchanged.
    p.raw("<a x=\"").text("&<>\"'").raw("\">").text("bad\x01 \xff ok é").raw("</a>");
    EXPECT_EQ(p.str(), "<a x=\"&amp;&lt;&gt;&quot;&apos;\">bad\xEF\xBF\xBD \xEF\xBF\xBD ok é</a>");
}

// The client writes double-quoted attributes and escapes the subject and body. In place of the
// password it sends the digest of the header id abc123 and the password.
TEST(JabberDialogue, LegacyLoginOnTheWire)
{
    Peer peer(legacyServer());
    const Delivery run = deliver(peer.port(), "a <b> & c", "d&e<f");
    EXPECT_EQ(run.error, "");
    // Waits for the client's closing tag so that received(0) holds the whole dialogue.
    ASSERT_TRUE(peer.waitForReceived(0, "</stream:stream>"));
    // The resource is twelve characters long and begins with Psi-.
    EXPECT_EQ(run.resource.size(), 12u);
    EXPECT_EQ(run.resource.rfind("Psi-", 0), 0u);
    const std::string expected =
        "<?xml version=\"1.0\"?><stream:stream xmlns:stream=\"http://etherx.jabber.org/streams\" xmlns=\"jabber:client\" to=\"orv.test\" "
        "version=\"1.0\">"
        "<iq type=\"get\" id=\"auth_1\" to=\"orv.test\"><query xmlns=\"jabber:iq:auth\"><username>alice</username></query></iq>"
        "<iq type=\"set\" id=\"auth_2\" to=\"orv.test\"><query xmlns=\"jabber:iq:auth\"><username>alice</username><digest>" +
        Jabber::digest("abc123", "secret") + "</digest><resource>" + run.resource +
        "</resource></query></iq>"
        "<message type=\"normal\" to=\"bob@orv.test\"><subject>a &lt;b&gt; &amp; c</subject><body>d&amp;e&lt;f</body></message>"
        "</stream:stream>";
    EXPECT_EQ(peer.received(0), expected);
    EXPECT_EQ(peer.received(0).find("secret"), std::string::npos);
}

TEST(JabberDialogue, ResourceDiffersPerRun)
{
    // Two fresh clients draw different resources, so each run on one account has its own.
    EXPECT_NE(Jabber().resource(), Jabber().resource());
}

// Each case plays a scripted server and checks the run's error text, which is empty on success.
TEST(JabberDialogue, Servers)
{
    const std::string features10 =
        "<stream:features><auth xmlns='http://jabber.org/features/iq-auth'/></stream:features>";
    struct Case
    {
        const char* name;
        std::vector<Peer::Step> script;
        std::string error;
    };
    // The first case splits the header mid-tag and starts the features in the header's segment. It
    // also splits auth_1 across two sends and puts spaces before auth_2, so replies are read by
    // element rather than by read. An auth_2 reply with no type counts as a refusal. A stream
    // error where an iq is expected fails to parse. After the message, a stream error is reported
    // as a refusal with its condition and, when present, the server's text in parentheses. Other
    // stanzas before the server's end tag, or a close without that tag, still count as success.
    const Case cases[] = {
        {"header and features split, features in the header's segment",
         {Peer::expect(">"), Peer::sendSegments({std::string(kHeader10).substr(0, 40), std::string(kHeader10).substr(40) + "<stream:feat",
                                                 "ures><auth xmlns='http://jabber.org/features/iq-auth'/></stream:features>"}),
          Peer::expect("</iq>"), Peer::sendSegments({"<iq type='result' id='auth_1'><query xmlns='jabber:iq:auth'>", "<digest/></query></iq>"}),
          Peer::expect("</iq>"), Peer::send("  <iq type='result' id='auth_2'/>"), Peer::expect("</stream:stream>"), Peer::send("</stream:stream>")},
         ""},
        {"no id in the header", {Peer::expect(">"), Peer::send("<stream:stream xmlns:stream='http://etherx.jabber.org/streams'>"), Peer::silent()},
         "Can not extract ID from <stream> tag."},
        {"closes after the header", {Peer::expect(">"), Peer::send(kHeader), Peer::close()}, "Can not read from socket."},
        {"auth_1 refused", {Peer::expect(">"), Peer::send(kHeader), Peer::expect("</iq>"), Peer::send("<iq type='error' id='auth_1'/>"), Peer::silent()},
         "Can not pass auth_1 phase."},
        {"auth_1 without digest, nothing else offered",
         {Peer::expect(">"), Peer::send(kHeader), Peer::expect("</iq>"),
          Peer::send("<iq type='result' id='auth_1'><query xmlns='jabber:iq:auth'><password/></query></iq>"), Peer::silent()},
         "Can not pass auth_1 phase: the server offers no usable login."},
        {"features with PLAIN only, no TLS",
         {Peer::expect(">"), Peer::send(std::string(kHeader10) + "<stream:features><mechanisms xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>"
                                                                 "<mechanism>PLAIN</mechanism></mechanisms></stream:features>"),
          Peer::silent()},
         "Can not pass auth_1 phase: the server offers no usable login."},
        {"auth_2 refused", legacyServer("<iq type='error' id='auth_2'><error type='auth'><not-authorized/></error></iq>"),
         "Can not pass auth_2 phase."},
        {"auth_2 without a type", legacyServer("<iq id='auth_2'/>"), "Can not pass auth_2 phase."},
        {"stream error in place of a reply",
         {Peer::expect(">"), Peer::send(kHeader), Peer::expect("</iq>"), Peer::send("<stream:error><not-authorized/></stream:error>"), Peer::silent()},
         "XMPP proto parse error"},
        {"message refused",
         legacyServer("<iq type='result' id='auth_2'/>",
                      {Peer::expect("</stream:stream>"),
                       Peer::send("<message type='error' from='bob@orv.test'><error type='cancel'><text>none</text>"
                                  "<service-unavailable xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></message></stream:stream>")}),
         "Message was refused: service-unavailable (none)."},
        {"message refused without words",
         legacyServer("<iq type='result' id='auth_2'/>",
                      {Peer::expect("</stream:stream>"),
                       Peer::send("<message type='error'><error type='cancel'><item-not-found xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/>"
                                  "</error></message></stream:stream>")}),
         "Message was refused: item-not-found."},
        {"stream error after the message",
         legacyServer("<iq type='result' id='auth_2'/>",
                      {Peer::send("<stream:error><policy-violation/></stream:error></stream:stream>"), Peer::close()}),
         "Message was refused: policy-violation."},
        // The server's own text says what the condition does not.
        {"stanza too big, with the server's text",
         legacyServer("<iq type='result' id='auth_2'/>",
                      {Peer::send("<stream:error><policy-violation xmlns='urn:ietf:params:xml:ns:xmpp-streams'/>"
                                  "<text xmlns='urn:ietf:params:xml:ns:xmpp-streams' xml:lang='en'>XML stanza is too big</text>"
                                  "</stream:error></stream:stream>"),
                       Peer::close()}),
         "Message was refused: policy-violation (XML stanza is too big)."},
        {"other stanzas before the stream ends",
         legacyServer("<iq type='result' id='auth_2'/>",
                      {Peer::expect("</stream:stream>"), Peer::send("<presence from='x@orv.test'/> <iq type='get' id='p'><ping/></iq>"),
                       Peer::send("</stream:stream>"), Peer::close()}),
         ""},
        {"connection just closes after our end", legacyServer("<iq type='result' id='auth_2'/>", {Peer::expect("</stream:stream>"), Peer::close()}),
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Peer peer(c.script);
        EXPECT_EQ(deliver(peer.port()).error, c.error);
    }
}

TEST(JabberDialogue, NothingSentBeforeTheStreamId)
{
    // The header lacks an id, and the pause keeps the connection open, so anything the client sent
    // after the header would reach the peer before the close.
    Peer peer({Peer::expect(">"), Peer::send("<stream:stream xmlns:stream='http://etherx.jabber.org/streams'>"), Peer::pause(std::chrono::milliseconds(300)),
               Peer::close()});
    EXPECT_EQ(deliver(peer.port()).error, "Can not extract ID from <stream> tag.");
    // Waits until the connection is recorded before reading what it carried.
    ASSERT_TRUE(peer.waitForConnections(1));
    EXPECT_EQ(peer.received(0).find("<iq"), std::string::npos);
}

TEST(JabberDialogue, ConnectFailures)
{
    // Nothing listens on this port, so the connect fails and the error names both host and port.
    const std::uint16_t port = Peer::closedPort();
    EXPECT_EQ(deliver(port).error, "Can not connect to 127.0.0.1:" + std::to_string(port));
    Jabber jabber;
    // Not a host name at all: refused before any name server is asked.
    jabber.setHost("no-such-host!");
    jabber.setPort(5222);
    try {
        jabber.login();
        ADD_FAILURE();
    } catch (const LCError& e) {
        EXPECT_EQ(e.message(), "Can not find the address of no-such-host!: Name or service not known");
    }
}

TEST(JabberDialogue, ClosingSignalEndsASilentServer)
{
    // The server answers the header and then stays silent, so only the closing signal can end the
    // wait for the auth_1 reply.
    Peer peer({Peer::expect(">"), Peer::send(kHeader), Peer::silent()});
    std::atomic<bool> closing{false};
    std::thread raise([&] {
        // Raises the signal only once the client has sent auth_1 and is waiting for the reply.
        peer.waitForReceived(0, "</iq>");
        closing = true;
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(deliver(peer.port(), "s", "b", [&] { return closing.load(); }).error, "Program is closing.");
    raise.join();
    // The bound shows that the run ended on the signal rather than by waiting the server out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

namespace {

std::size_t count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    // The search resumes one character past each hit, so overlapping hits count: aa occurs twice
    // in aaa.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

} // namespace

// Prosody as Debian ships its login: SCRAM, TLS required.
TEST(JabberProsody, ScramBehindTls)
{
    if (!ProsodyServer::installed())
        GTEST_SKIP() << "prosody is not installed";
    TempDir logDir;
    ProsodyServer server;
    ASSERT_TRUE(server.ready()) << server.log();
    // Opened before the first run so the certificate warnings written during the runs are captured
    // for the check below.
    LCMaintainLog::instance()->open(logDir.file("maintain.log"));

    const Delivery sent = deliverTo(server.port(), "alice", "secret", "prosody <&> subject", "prosody <&> body");
    EXPECT_EQ(sent.error, "");
    // A wrong password under SCRAM fails with the same text as a refused legacy auth_2.
    const Delivery refused = deliverTo(server.port(), "alice", "wrong", "s", "b");
    EXPECT_EQ(refused.error, "Can not pass auth_2 phase.");

    // With the throwaway certificate trusted, no warning.
    ::setenv("SSL_CERT_FILE", (server.folder() + "/cert.pem").c_str(), 1);
    const Delivery trusted = deliverTo(server.port(), "alice", "secret", "second", "trusted body");
    ::unsetenv("SSL_CERT_FILE");
    EXPECT_EQ(trusted.error, "");
    LCMaintainLog::instance()->close();

    // Both successful bodies must be in the server's offline store, escaped characters included.
    const std::string store = server.offlineStore();
    EXPECT_NE(store.find("prosody <&> body"), std::string::npos) << store;
    EXPECT_NE(store.find("trusted body"), std::string::npos) << store;
    const std::string maintain = logDir.read("maintain.log");
    EXPECT_EQ(count(maintain, "is not trusted"), 2u) << maintain << " (one per untrusted run: the first and the refused one)";
    // The password must stay out of the log, warnings included.
    EXPECT_EQ(maintain.find("secret"), std::string::npos);
}

TEST(JabberEjabberd, DigestLogin)
{
    if (!EjabberdServer::installed())
        GTEST_SKIP() << "ejabberd is not installed";
    EjabberdServer server;
    ASSERT_TRUE(server.ready()) << server.log();

    // The three calls cover success, a wrong password and an unknown recipient. The unknown
    // recipient is refused with a condition but no text, so no parentheses follow it.
    EXPECT_EQ(deliverTo(server.port(), "alice", "secret", "ejabberd <&> subject", "ejabberd <&> body").error, "");
    EXPECT_EQ(deliverTo(server.port(), "alice", "wrong", "s", "b").error, "Can not pass auth_2 phase.");
    EXPECT_EQ(deliverTo(server.port(), "alice", "secret", "s", "b", "nobody@orv.test").error, "Message was refused: service-unavailable.");

    // Two runs on one account at once: each binds its own resource.
    Delivery a, b;
    std::thread first([&] { a = deliverTo(server.port(), "alice", "secret", "parallel", "parallel one"); });
    std::thread second([&] { b = deliverTo(server.port(), "alice", "secret", "parallel", "parallel two"); });
    first.join();
    second.join();
    EXPECT_EQ(a.error, "");
    EXPECT_EQ(b.error, "");

    const std::string store = server.offlineStore();
    // Only the first 4000 characters are printed on failure, to keep the output short.
    EXPECT_NE(store.find("ejabberd <&> subject"), std::string::npos) << store.substr(0, 4000);
    EXPECT_NE(store.find("ejabberd <&> body"), std::string::npos);
    EXPECT_NE(store.find("parallel one"), std::string::npos);
    EXPECT_NE(store.find("parallel two"), std::string::npos);
}
