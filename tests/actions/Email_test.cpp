// The SMTP client: the mail text, the command list, scripted dialogues
// (split, refused, odd and silent servers) and aiosmtpd with AUTH LOGIN.
#include "actions/Email.h"

#include "common/Cryptography.h"
#include "common/LCError.h"
#include "common/LCMaintainLog.h"
#include "common/LCOptions.h"
#include "RunCommand.h"
#include "ScriptedPeer.h"
#include "ServerProcess.h"
#include "TempDir.h"
#include "support/Maildir.h"
#include "support/PostfixServer.h"
#include "support/SmtpPeer.h"
#include "support/SmtpSink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <thread>

namespace {

using Peer = ScriptedPeer;

// The outcome of one send: "" on success, else the failure text.
std::string sendMail(Email& mail)
{
    // Any LCError thrown by send() becomes its message text; an exception of another type is not
    // caught here and reaches gtest, which fails the test.
    try {
        mail.send();
        return "";
    } catch (const LCError& e) {
        return e.message();
    }
}

// gtest builds a new fixture for each test, so each test gets its own TempDir and a fresh
// LCOptions rooted in it, and option changes never carry from one test to the next.
class EmailTest : public ::testing::Test
{
protected:
    // Always points the client at 127.0.0.1. Called with only a port, it leaves login and password
    // empty and so turns mail_auth off.
    void useServer(std::uint16_t port, const std::string& login = "", const std::string& password = "")
    {
        options_.setString("mail_smtp", "127.0.0.1");
        options_.setInt("mail_port", port);
        // Either value alone turns mail_auth on. useServer(p, "", "pw") asks for auth even though
        // the login is empty.
        options_.setBool("mail_auth", !login.empty() || !password.empty());
        options_.setString("mail_login", login);
        options_.setString("mail_passwd", password);
    }
    void fill(Email& mail, const std::string& to = "Bob <bob@orv.test>")
    {
        mail.setFrom("Orvanta <orv@orv.test>");
        mail.setTo(to);
        mail.setSubject("web01 is red");
        mail.setBody("web01 down");
    }
    // The test's mail, changed as given, through the server on `port`;
    // "" or the failure text.
    std::string mailTo(std::uint16_t port, const std::string& login = "", const std::string& password = "",
                       const std::function<void(Email&)>& change = {})
    {
        // change runs after fill, so it can override any field fill set, such as From or To.
        useServer(port, login, password);
        Email mail(options_);
        fill(mail);
        if (change)
            change(mail);
        return sendMail(mail);
    }
    // The same, logged in as "mailer".
    std::string mailThrough(const SmtpPeer& peer, const std::function<void(Email&)>& change = {})
    {
        // Only the peer's port is used. "sendit" is the password whose Base64 form the STARTTLS
        // tests search for among the commands.
        return mailTo(peer.port(), "mailer", "sendit", change);
    }

    // dir_ is declared before options_ and members are built in declaration order, so dir_.path()
    // already exists when options_ is initialised with it.
    TempDir dir_;
    LCOptions options_{dir_.path()};
};

// A server that takes HELO and one mail, with `replies` after the greeting
// in place of the usual ones where given.
std::vector<Peer::Step> heloDialogue(const std::string& rcptReply = "250 ok\r\n", const std::string& quitReply = "221 bye\r\n")
{
    // Thirteen steps in order: greeting; then, for HELO, MAIL, RCPT, DATA and QUIT, wait for the
    // command's line end and answer. RCPT gets rcptReply and QUIT gets quitReply. After DATA's 354
    // the peer waits for the "\r\n.\r\n" terminator before answering 250 queued.
    return {Peer::send("220 mail.test ESMTP\r\n"), Peer::expect("\r\n"),   Peer::send("250 mail.test\r\n"),
            Peer::expect("\r\n"),                  Peer::send("250 ok\r\n"), Peer::expect("\r\n"),
            Peer::send(rcptReply),                 Peer::expect("\r\n"),     Peer::send("354 go on\r\n"),
            Peer::expect("\r\n.\r\n"),             Peer::send("250 queued\r\n"), Peer::expect("\r\n"),
            Peer::send(quitReply)};
}

} // namespace

// The address is the text inside the first <...> pair, else the whole text. "odd > order <x@y>"
// comes back unchanged, "<>" gives "", and with two pairs the first one wins.
TEST(EmailAddress, ExtractAddress)
{
    struct Case { const char* text; const char* address; };
    const Case cases[] = {
        {"Bob <bob@orv.test>", "bob@orv.test"},
        {"bob@orv.test", "bob@orv.test"},
        {"<bob@orv.test>", "bob@orv.test"},
        {"", ""},
        {"odd > order <x@y>", "odd > order <x@y>"},
        {"<>", ""},
        {"a <b@c> <d@e>", "b@c"},
    };
    // Streaming c.text names the failing input, since several cases share an expected address.
    for (const Case& c : cases)
        EXPECT_EQ(Email::extractAddress(c.text), c.address) << c.text;
}

TEST(EmailText, HeadersBodyAndTerminator)
{
    // Timestamp 1700000000 is fixed so only the zone changes the Date line. The body mixes LF,
    // CRLF and a lone CR, plus lines that start with periods.
    const std::string text = Email::mailText("Orvanta <orv@orv.test>", "Bob <bob@orv.test>", "web01 is red",
                                             "line one\n.\n..two\r\nthree\rfour", 1700000000);
    // Date is matched by shape only, since its values depend on the machine's TZ. The body part
    // shows every line break becoming CRLF and each line that opens with "." getting one more ("."
    // to "..", "..two" to "...two"), then the closing CRLF "." CRLF.
    const std::regex shape(
        "From: Orvanta <orv@orv\\.test>\r\nTo: Bob <bob@orv\\.test>\r\nSubject: web01 is red\r\n"
        "Date: (Mon|Tue|Wed|Thu|Fri|Sat|Sun), \\d\\d (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \\d{4} \\d\\d:\\d\\d:\\d\\d [+-]\\d{4}\r\n"
        "MIME-Version: 1\\.0\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
        "line one\r\n\\.\\.\r\n\\.\\.\\.two\r\nthree\r\nfour\r\n\\.\r\n");
    EXPECT_TRUE(std::regex_match(text, shape)) << text;
}

namespace {

// The process's time zone set to `zone` for the scope's life, then back.
class EmailZoneScope
{
public:
    // Remembers whether TZ was set, and its value, so the destructor can restore it or unset it.
    // tzset() makes the C library reread TZ before mailText formats the time.
    explicit EmailZoneScope(const char* zone)
    {
        if (const char* old = std::getenv("TZ")) {
            had_ = true;
            old_ = old;
        }
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // Restores the TZ state found at construction and calls tzset() again, so later tests see the
    // original zone.
    ~EmailZoneScope()
    {
        if (had_)
            ::setenv("TZ", old_.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    // Copying is deleted: two copies would each restore TZ when destroyed.
    EmailZoneScope(const EmailZoneScope&) = delete;
    EmailZoneScope& operator=(const EmailZoneScope&) = delete;

private:
    // had_ tells an unset TZ from one set to an empty string, since getenv returns non-null in the
    // latter case.
    bool had_ = false;
    std::string old_;
};

// Searches for "\r\nDate: ", so the Date header must follow another header. The +2 skips that
// CRLF. For "From: a\r\nDate: X\r\n", begin is 7 and the result is "Date: X". The result is ""
// when no Date line is found.
std::string dateLineOf(const std::string& text)
{
    const std::size_t begin = text.find("\r\nDate: ");
    if (begin == std::string::npos)
        return std::string();
    const std::size_t end = text.find("\r\n", begin + 2);
    return text.substr(begin + 2, end - begin - 2);
}

} // namespace

// The Date header gives the local time and the zone's offset from UTC, east
// of Greenwich with a plus, west with a minus, and summer time included.
TEST(EmailText, TheDateCarriesTheZoneOffsetWithItsSign)
{
    // 2026-01-15 12:00:00 and 2026-07-15 12:00:00 UTC.
    const std::time_t winter = 1768478400;
    // 15 638 400 seconds (181 days) after the winter time. That puts New York in summer time, as
    // its -0400 case expects.
    const std::time_t summer = 1784116800;
    // Kolkata and St_Johns have offsets that are not whole hours. St_Johns is negative with
    // minutes, -0330, so the sign must cover the minutes too. New York appears in both seasons to
    // test the summer-time offset.
    const struct
    {
        const char* zone;
        std::time_t when;
        const char* date;
    } cases[] = {
        {"UTC", winter, "Date: Thu, 15 Jan 2026 12:00:00 +0000"},
        {"Asia/Kolkata", winter, "Date: Thu, 15 Jan 2026 17:30:00 +0530"},
        {"America/New_York", winter, "Date: Thu, 15 Jan 2026 07:00:00 -0500"},
        {"America/New_York", summer, "Date: Wed, 15 Jul 2026 08:00:00 -0400"},
        {"America/St_Johns", winter, "Date: Thu, 15 Jan 2026 08:30:00 -0330"},
    };
    // Each case builds its own EmailZoneScope, which is destroyed at the end of the iteration. TZ
    // is therefore back to its first value after the loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        EmailZoneScope zone(c.zone);
        const std::string text = Email::mailText("a@orv.test", "b@orv.test", "s", "body", c.when);
        EXPECT_EQ(dateLineOf(text), c.date) << text;
    }
}

TEST(EmailText, HeaderValuesStayOnTheirLine)
{
    // CR and LF are put into From, To and Subject. Timestamp 0 is used because only the header
    // lines matter here.
    const std::string text = Email::mailText("a\r\nBcc: x@evil", "b\nBcc: y@evil", "hi\r\nBcc: z@evil", "body", 0);
    // Cuts at the blank line but keeps its first CRLF, so the last header line still ends in CRLF
    // for the search below.
    const std::string headers = text.substr(0, text.find("\r\n\r\n") + 2);
    EXPECT_EQ(headers.find("\r\nBcc:"), std::string::npos) << headers;
    // "hi\r\nBcc" becomes "hi  Bcc": the CR and the LF each turn into one blank, so the text stays
    // inside the Subject line.
    EXPECT_NE(headers.find("Subject: hi  Bcc: z@evil\r\n"), std::string::npos) << headers;
}

TEST(EmailText, NonAsciiSubjectIsEncoded)
{
    // Has umlauts and a dash outside ASCII, and is long enough that it must be split into several
    // encoded words.
    const std::string subject = "Störung auf Ünit 7 — überall ein sehr langer Betreff, der über mehrere Wörter geht";
    const std::string value = Email::headerSubject(subject);
    std::string decoded;
    // Captures the Base64 payload of each =?UTF-8?B?...?= word.
    const std::regex word("=\\?UTF-8\\?B\\?([A-Za-z0-9+/=]+)\\?=");
    std::size_t words = 0;
    for (std::sregex_iterator it(value.begin(), value.end(), word), end; it != end; ++it) {
        // length() is the whole encoded word, markers included. It must stay within 75 characters.
        EXPECT_LE(it->length(), 75);
        // Decoding each word alone and joining the results gives back the subject, so each word
        // holds a complete piece of the UTF-8 bytes.
        decoded += base64Decode((*it)[1]);
        ++words;
    }
    EXPECT_GT(words, 1u);
    EXPECT_EQ(decoded, subject);
    // Every byte of the encoded value is ASCII.
    for (unsigned char c : value)
        EXPECT_LT(c, 0x80);
    // An all-ASCII subject is returned as it is, with no encoding.
    EXPECT_EQ(Email::headerSubject("plain"), "plain");
}

TEST(EmailText, LocalNameNeverEmpty)
{
    // The name goes into the HELO/EHLO line. Here it must be non-empty, hold no blank, CR or LF,
    // and not end in a period.
    const std::string name = Email::localName();
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(name.find_first_of(" \r\n"), std::string::npos);
    EXPECT_NE(name.back(), '.');
}

TEST_F(EmailTest, CommandList)
{
    Email mail(options_);
    fill(mail);
    mail.setBody(std::string(990, 'x'));
    // dialogue lists each command with the reply code it expects. Empty login and password give
    // the plain six-step list starting with HELO.
    const auto plain = mail.dialogue("", "", 0);
    ASSERT_EQ(plain.size(), 6u);
    EXPECT_EQ(plain[0].command, "HELO " + Email::localName() + "\r\n");
    EXPECT_EQ(plain[1].command, "MAIL FROM: <orv@orv.test>\r\n");
    EXPECT_EQ(plain[2].command, "RCPT TO: <bob@orv.test>\r\n");
    EXPECT_EQ(plain[3].command, "DATA\r\n");
    EXPECT_EQ(plain[3].code, 354);
    // The 990-character body must appear whole inside the one data step.
    EXPECT_NE(plain[4].command.find(std::string(990, 'x')), std::string::npos) << "a long mail is one record, not cut";
    EXPECT_EQ(plain[5].command, "QUIT\r\n");
    EXPECT_EQ(plain[5].code, 221);

    // With a login and password there are nine steps: EHLO replaces HELO, followed by AUTH LOGIN,
    // the Base64 login and the Base64 password. The password step expects 235.
    const auto login = mail.dialogue("mailer", "sendit", 0);
    ASSERT_EQ(login.size(), 9u);
    EXPECT_EQ(login[0].command.substr(0, 5), "EHLO ");
    EXPECT_EQ(login[1].command, "AUTH LOGIN\r\n");
    EXPECT_EQ(login[2].command, base64Encode(std::string("mailer")) + "\r\n");
    EXPECT_EQ(login[3].command, base64Encode(std::string("sendit")) + "\r\n");
    EXPECT_EQ(login[3].code, 235);
}

// The expected text is compared with EXPECT_EQ, so the whole failure text must match.
TEST_F(EmailTest, ScriptedDialogues)
{
    struct Case
    {
        const char* name;
        std::vector<Peer::Step> script;
        std::string error;  // "" for success; a prefix otherwise
    };
    // The split case delivers CR and LF in separate segments and splits a reply code, "25" then "0
    // hi". The reader must gather whole lines and read multi-line replies up to their last line.
    // "address holding 250" fails, so the code is taken from the start of the reply and not
    // searched for in its text. Failures after the mail was queued still count as success.
    const Case cases[] = {
        {"whole mail", heloDialogue(), ""},
        {"replies split and over several lines",
         {Peer::sendSegments({"220-mail.test ESMTP\r\n220-be", " nice\r", "\n220 go\r\n"}), Peer::expect("\r\n"), Peer::sendSegments({"25", "0 hi\r\n"}),
          Peer::expect("\r\n"), Peer::send("250 ok\r\n"), Peer::expect("\r\n"), Peer::sendSegments({"250-a\r\n", "250 b\r\n"}), Peer::expect("\r\n"),
          Peer::send("354 go\r\n"), Peer::expect("\r\n.\r\n"), Peer::send("250 queued\r\n"), Peer::expect("\r\n"), Peer::send("221 bye\r\n")},
         ""},
        {"greeting without 220", {Peer::send("554 no service here\r\n"), Peer::silent()}, "SMTP server wrong reply (554 no service here)."},
        {"close after the greeting", {Peer::send("220 mail.test\r\n"), Peer::close()}, "Can not read from socket."},
        {"reset after HELO", {Peer::send("220 mail.test\r\n"), Peer::expect("\r\n"), Peer::reset()}, "Can not read from socket."},
        {"recipient refused, address holding 250", heloDialogue("550 5.1.1 <reject250@orv.test>: Recipient address rejected\r\n"),
         "SMTP server wrong reply (550 5.1.1 <reject250@orv.test>: Recipient address rejected)."},
        {"continuation line holding the code",
         {Peer::send("220 mail.test\r\n"), Peer::expect("\r\n"), Peer::send("451-250 is not it\r\n451 later\r\n"), Peer::silent()},
         "SMTP server wrong reply (451-250 is not it 451 later)."},
        {"QUIT refused after the mail was taken", heloDialogue("250 ok\r\n", "500 what\r\n"), ""},
        {"gone before QUIT's reply", [] { auto s = heloDialogue(); s.back() = Peer::close(); return s; }(), ""},
    };
    // A new Peer for each case gives it its own port and script.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Peer peer(c.script);
        EXPECT_EQ(mailTo(peer.port()), c.error);
    }
}

TEST_F(EmailTest, LoginDialogueOnTheWire)
{
    // The peer answers EHLO with a two-line reply offering AUTH LOGIN, then two 334 prompts, then
    // 235. After that it plays the usual MAIL/RCPT/DATA/QUIT replies.
    Peer peer({Peer::send("220 mail.test\r\n"), Peer::expect("\r\n"), Peer::send("250-mail.test\r\n250 AUTH LOGIN\r\n"), Peer::expect("\r\n"),
               Peer::send("334 VXNlcm5hbWU6\r\n"), Peer::expect("\r\n"), Peer::send("334 UGFzc3dvcmQ6\r\n"), Peer::expect("\r\n"),
               Peer::send("235 welcome\r\n"), Peer::expect("\r\n"), Peer::send("250 ok\r\n"), Peer::expect("\r\n"), Peer::send("250 ok\r\n"),
               Peer::expect("\r\n"), Peer::send("354 go\r\n"), Peer::expect("\r\n.\r\n"), Peer::send("250 queued\r\n"), Peer::expect("\r\n"),
               Peer::send("221 bye\r\n")});
    useServer(peer.port(), "mailer", "s3cret");
    Email mail(options_);
    fill(mail);
    EXPECT_EQ(sendMail(mail), "");
    // Waits until QUIT has arrived, so received(0) holds the whole dialogue before it is read.
    ASSERT_TRUE(peer.waitForReceived(0, "QUIT\r\n"));
    const std::string wire = peer.received(0);
    const std::string expected = "EHLO " + Email::localName() + "\r\nAUTH LOGIN\r\n" + base64Encode(std::string("mailer")) + "\r\n" +
                                 base64Encode(std::string("s3cret")) + "\r\nMAIL FROM: <orv@orv.test>\r\nRCPT TO: <bob@orv.test>\r\nDATA\r\n";
    // Checks the exact command order up to DATA, including the Base64 login and password lines.
    EXPECT_EQ(wire.substr(0, expected.size()), expected);
    // The password's Base64 form does not contain "s3cret", so any plain copy on the wire would be
    // found here.
    EXPECT_EQ(wire.find("s3cret"), std::string::npos) << "the password travels only as Base64";
    EXPECT_NE(wire.find("\r\nTo: Bob <bob@orv.test>\r\n"), std::string::npos);
}

// EHLO and AUTH need both mail_auth and a non-empty login. Each case lacks one of them and must
// fall back to HELO.
TEST_F(EmailTest, WhichLoginTheOptionsAskFor)
{
    struct Case { const char* name; bool auth; const char* login; const char* firstCommand; };
    const Case cases[] = {
        {"auth off with a login stored", false, "mailer", "HELO "},
        {"auth on without a login", true, "", "HELO "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Peer peer(heloDialogue());
        useServer(peer.port());
        // These override what useServer set, since useServer(port) turned auth off and cleared the
        // login.
        options_.setBool("mail_auth", c.auth);
        options_.setString("mail_login", c.login);
        options_.setString("mail_passwd", "pw");
        Email mail(options_);
        fill(mail);
        EXPECT_EQ(sendMail(mail), "");
        // Only the first five bytes the client sent are compared: "HELO " versus "EHLO ".
        EXPECT_EQ(peer.received(0).substr(0, 5), c.firstCommand);
    }
}

TEST_F(EmailTest, ConnectionFailures)
{
    {
        // A port with nothing listening. The failure text gives the host and port that were tried.
        const std::uint16_t port = Peer::closedPort();
        useServer(port);
        Email mail(options_);
        fill(mail);
        EXPECT_EQ(sendMail(mail), "Can not connect to 127.0.0.1:" + std::to_string(port) + ".");
    }
    {
        // Not a host name at all: refused before any name server is asked.
        options_.setString("mail_smtp", "no-such-host!");
        options_.setInt("mail_port", 2525);
        Email mail(options_);
        fill(mail);
        // Nothing was bound: the name was not found, and the text says so.
        EXPECT_EQ(sendMail(mail), "Can not find the address of no-such-host!: Name or service not known.");
    }
    {
        // "Detect automatically" with a recipient of no domain: no name
        // server is asked for "".
        Email mail(options_);
        // The recipient "bob" has no "@domain". With setDirect the client needs that domain to
        // find a server, so it fails before any lookup.
        fill(mail, "bob");
        mail.setDirect(true);
        EXPECT_EQ(sendMail(mail), "The recipient \"bob\" names no domain to find its mail server by.");
    }
    {
        // Only the low 16 bits of the port count.
        Peer peer(heloDialogue());
        useServer(peer.port());
        // With a peer on port 40000 the option is 105536. Its low 16 bits are 40000 again, so the
        // mail goes through.
        options_.setInt("mail_port", 65536 + peer.port());
        Email mail(options_);
        fill(mail);
        EXPECT_EQ(sendMail(mail), "");
    }
}

TEST_F(EmailTest, ClosingSignalEndsASilentDialogue)
{
    // After the greeting the peer never answers HELO. Only the closing predicate can end the
    // client's wait.
    Peer peer({Peer::send("220 mail.test\r\n"), Peer::silent()});
    useServer(peer.port());
    std::atomic<bool> closing{false};
    // The second constructor argument is a predicate the client checks; it reads the atomic flag
    // the raise thread sets.
    Email mail(options_, [&] { return closing.load(); });
    fill(mail);
    // Sets the flag only once HELO's line end has reached the peer, so the client is already
    // waiting for a reply when it sees the flag.
    std::thread raise([&] {
        peer.waitForReceived(0, "\r\n");
        closing = true;
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(sendMail(mail), "Program is closing.");
    // Joined after sendMail, so the thread's references to peer and closing stay valid while it
    // runs.
    raise.join();
    // A five-second bound shows the flag, not a read timeout, ended the wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(EmailTest, Aiosmtpd)
{
    if (!SmtpSink::installed())
        GTEST_SKIP() << "python3-aiosmtpd is not installed";
    // The sink runs aiosmtpd and stores each mail it takes in a Maildir under dir_.
    SmtpSink sink(dir_.path());
    ASSERT_TRUE(sink.ready()) << sink.log();
    const Maildir& box = sink.box();
    const std::uint16_t port = sink.port();

    useServer(port, "mailer", "wrong");
    {
        Email mail(options_);
        fill(mail);
        const std::string error = sendMail(mail);
        // A wrong password gets 535. rfind(..., 0) == 0 is a prefix test.
        EXPECT_EQ(error.rfind("SMTP server wrong reply (535", 0), 0u) << error;
        // The first "wrong" in the text must be the one in "wrong reply", so the password "wrong"
        // is not quoted before it.
        EXPECT_EQ(error.find("wrong"), error.find("wrong reply")) << "no password in the text";
    }

    useServer(port, "mailer", "sendit");
    constexpr int kRuns = 50;
    // Fifty mails, one connection each. ASSERT stops at the first failure and names its run.
    for (int i = 0; i < kRuns; ++i) {
        Email mail(options_);
        fill(mail);
        mail.setBody("run " + std::to_string(i) + "\n.\nend");
        ASSERT_EQ(sendMail(mail), "") << "run " << i;
    }
    // Waits until all fifty have reached the Maildir, since the sink may store them after the
    // client is done.
    ASSERT_TRUE(box.waitFor(kRuns));
    const auto messages = box.messages();
    EXPECT_EQ(messages.size(), static_cast<std::size_t>(kRuns));
    const std::string& first = messages.front();
    // The stored mail may use LF or CRLF. Either way, the period line sent doubled on the wire
    // must arrive as one period.
    EXPECT_TRUE(first.find("\n.\r\n") != std::string::npos || first.find("\n.\n") != std::string::npos)
        << "the lone period arrives as one period: " << first;
    EXPECT_NE(first.find("\nend"), std::string::npos) << "the mail goes on past it";
}

TEST_F(EmailTest, PostfixAuthLogin)
{
    if (!PostfixServer::installed())
        GTEST_SKIP() << "postfix or dovecot is not installed";
    // Constructed with false, where the STARTTLS test below passes true.
    PostfixServer server(false);
    ASSERT_TRUE(server.ready()) << server.log();
    useServer(server.port(), "mailer", "sendit");
    {
        Email mail(options_);
        fill(mail);
        // The subject carries a CRLF and a Bcc line. The delivered copy must show them as two
        // blanks, with no Bcc header.
        mail.setSubject("web01 is red\r\nBcc: x@orv.test");
        mail.setBody("web01 down\n.\nafter the period");
        ASSERT_EQ(sendMail(mail), "") << server.log();
    }
    ASSERT_TRUE(server.bob().waitFor(1)) << server.log();
    const std::string delivered = server.bob().messages().front();
    // The delivered file uses LF line ends, so each expected part is written with "\n".
    // Delivered-To shows the mail reached bob's box.
    for (const char* part : {"\nTo: Bob <bob@orv.test>\n", "Delivered-To: bob@orv.test\n", "\nSubject: web01 is red  Bcc: x@orv.test\n",
                             "\nDate: ", "\nContent-Type: text/plain; charset=UTF-8\n", "\n\nweb01 down\n.\nafter the period"})
        EXPECT_NE(delivered.find(part), std::string::npos) << part << " in\n" << delivered;
    EXPECT_EQ(delivered.find("\nBcc:"), std::string::npos);

    struct Case { const char* name; const char* password; const char* to; const char* error; };
    const Case failures[] = {
        {"wrong password", "bad-pass-7", "bob@orv.test", "SMTP server wrong reply (535"},
        {"refused recipient", "sendit", "reject250@orv.test", "SMTP server wrong reply (550 5.1.1 <reject250@orv.test>"},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.name);
        useServer(server.port(), "mailer", c.password);
        Email mail(options_);
        fill(mail, c.to);
        const std::string error = sendMail(mail);
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        // Neither the wrong password nor "sendit" may show up in the failure text.
        EXPECT_EQ(error.find(c.password), std::string::npos);
    }
    // Only the first mail was delivered: neither failure left a message in bob's box.
    EXPECT_EQ(server.bob().messages().size(), 1u);
}

TEST_F(EmailTest, PostfixStartTlsBeforeAuth)
{
    if (!PostfixServer::installed())
        GTEST_SKIP() << "postfix or dovecot is not installed";
    PostfixServer server(true);
    ASSERT_TRUE(server.ready()) << server.log();
    // Opened before the send and closed after it, so the client's log lines during the send land
    // in dir_'s maintain.log.
    LCMaintainLog::instance()->open(dir_.file("maintain.log"));
    useServer(server.port(), "mailer", "sendit");
    Email mail(options_);
    fill(mail);
    const std::string error = sendMail(mail);
    LCMaintainLog::instance()->close();
    ASSERT_EQ(error, "") << server.log();
    ASSERT_TRUE(server.bob().waitFor(1));

    const std::string log = server.log();
    // Positions in the server log show order: the TLS handshake must come before the LOGIN
    // authentication.
    const std::size_t tls = log.find("TLS connection established from");
    const std::size_t auth = log.find("sasl_method=LOGIN");
    ASSERT_NE(tls, std::string::npos) << log;
    ASSERT_NE(auth, std::string::npos) << log;
    EXPECT_LT(tls, auth);
    const std::string maintain = dir_.read("maintain.log");
    EXPECT_NE(maintain.find("mail server 127.0.0.1 is not trusted"), std::string::npos) << maintain;
    EXPECT_EQ(maintain.find("sendit"), std::string::npos);
    EXPECT_EQ(maintain.find(base64Encode(std::string("sendit"))), std::string::npos);
}

namespace {

// Subject and body of a mail as Python's e-mail package reads them: a
// decoder of folding, encoded words and quoted-printable that is not ours.
struct Decoded
{
    // Each field is the string Python printed for that mail.
    std::string subject, body, encoding;
};

// One run of Python for all mails (its start is slow).
std::vector<Decoded> decode(const std::vector<std::string>& mails)
{
    // Each mail is written to a file named by its index, and all files go to a single python3 run,
    // in index order.
    TempDir dir;
    std::string files;
    for (std::size_t i = 0; i < mails.size(); ++i) {
        dir.write(std::to_string(i), mails[i]);
        files += " " + shellQuote(dir.file(std::to_string(i)));
    }
    // For each file Python writes subject, content and Content-Transfer-Encoding, each ended by a
    // NUL, so fields can hold any other text.
    const CommandResult r = runCommand(
        "python3 -c " +
        shellQuote("import sys, email, email.policy\n"
                   "for name in sys.argv[1:]:\n"
                   "    with open(name, 'rb') as f:\n"
                   "        m = email.message_from_binary_file(f, policy=email.policy.default)\n"
                   "    out = [str(m['subject']), m.get_content(), str(m['content-transfer-encoding'])]\n"
                   "    sys.stdout.buffer.write(('\\0'.join(out) + '\\0').encode())\n") +
        files);
    // Sized to the mail count, so decoded[i] is valid below even when Python printed less.
    std::vector<Decoded> decoded(mails.size());
    std::size_t at = 0;
    for (Decoded& d : decoded) {
        std::string* fields[] = {&d.subject, &d.body, &d.encoding};
        for (std::string* field : fields) {
            // For output "s\0b\0e\0", the first pass finds end 1 and takes "s", then at becomes 2.
            // When a NUL is missing, the fields left unread stay empty and the vector is returned
            // early.
            const std::size_t end = r.output.find('\0', at);
            if (end == std::string::npos)
                return decoded;
            *field = r.output.substr(at, end - at);
            at = end + 1;
        }
        // Removing every CR lets bodies compare with the test's LF-only text.
        d.body.erase(std::remove(d.body.begin(), d.body.end(), '\r'), d.body.end());
    }
    return decoded;
}

// rfind(start, 0) == 0 is a prefix test. The function counts lines that begin with start.
std::size_t count(const std::vector<std::string>& lines, const std::string& start)
{
    std::size_t n = 0;
    for (const std::string& line : lines)
        n += line.rfind(start, 0) == 0 ? 1 : 0;
    return n;
}

// The commands that came after STARTTLS, each as the peer noted it.
std::vector<std::string> afterStartTls(const std::vector<std::string>& commands)
{
    std::vector<std::string> after;
    bool seen = false;
    for (const std::string& c : commands) {
        if (seen)
            after.push_back(c);
        // The flag is set after the push, so STARTTLS itself is not in the result.
        seen = seen || c == "STARTTLS";
    }
    return after;
}

// A default Behaviour with only startTls switched on.
SmtpPeer::Behaviour tlsServer()
{
    SmtpPeer::Behaviour b;
    b.startTls = true;
    return b;
}

} // namespace

// A line with "-" as its fourth character continues a reply only when three
// digits open it: an SSH server's greeting fails at once with its text, not
// after the reply limit with "Can not read from socket.".
TEST_F(EmailTest, ANonSmtpGreetingFailsAtOnce)
{
    struct Case { const char* name; std::vector<Peer::Step> script; const char* error; };
    // "22x-wait" has a dash fourth but no three digits, so it ends the reply. In the last case the
    // line after "250-" does not open with three digits. The reply stops there and its lines are
    // joined with a blank in the text.
    const Case cases[] = {
        {"SSH greeting", {Peer::send("SSH-2.0-OpenSSH_9.2\r\n"), Peer::silent()}, "SMTP server wrong reply (SSH-2.0-OpenSSH_9.2)."},
        {"letters before the dash", {Peer::send("22x-wait\r\n"), Peer::silent()}, "SMTP server wrong reply (22x-wait)."},
        {"a reply after a continuation",
         {Peer::send("220 mail.test\r\n"), Peer::expect("\r\n"), Peer::send("250-mail.test\r\nHTTP/1.1-400 Bad\r\n"), Peer::silent()},
         "SMTP server wrong reply (250-mail.test HTTP/1.1-400 Bad)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every script ends silent, so a client that kept reading would hang instead of failing at
        // once.
        Peer peer(c.script);
        EXPECT_EQ(mailTo(peer.port()), c.error);
    }
}

// A server that never ends its reply: the client stops at its cap with the
// server's text, rather than reading until the reply limit.
TEST_F(EmailTest, AReplyWithoutEndIsCutOff)
{
    // Starts from the TLS server's behaviour, with only endlessGreeting added.
    SmtpPeer::Behaviour b = tlsServer();
    b.endlessGreeting = true;
    SmtpPeer peer(b);
    useServer(peer.port());
    Email mail(options_);
    fill(mail);
    const std::string error = sendMail(mail);
    // Only the first 200 characters are printed on failure, since the text may be long.
    EXPECT_EQ(error.rfind("SMTP server wrong reply (220-ggg", 0), 0u) << error.substr(0, 200);
    // The failure text stays under 1100 bytes, so the client keeps only a bounded part of the
    // reply.
    EXPECT_LT(error.size(), 1100u);
}

// Bytes a server sends in the clear behind its "220" to STARTTLS could be
// anyone's: they are dropped, and the EHLO inside TLS reads its own reply.
TEST_F(EmailTest, ClearTextBehindStartTlsIsDropped)
{
    SmtpPeer::Behaviour b = tlsServer();
    // The peer sends this 554 in the clear right after its 220 to STARTTLS. Success, with one
    // stored mail, shows it was not read as EHLO's reply.
    b.clearAfterStartTls = "554 5.7.0 injected in the clear\r\n";
    SmtpPeer peer(b);
    EXPECT_EQ(mailThrough(peer), "");
    EXPECT_EQ(peer.mails().size(), 1u);
}

// Nothing after STARTTLS goes out before the handshake: a client that sends
// its next command pipelined in the clear would have it taken as if it came
// inside TLS.
TEST_F(EmailTest, NoClearTextIsSentBeforeTheHandshake)
{
    SmtpPeer peer(tlsServer());
    EXPECT_EQ(mailThrough(peer), "");
    // Nothing arrived in the clear between STARTTLS and the handshake.
    EXPECT_EQ(peer.clearBeforeHandshake(), "");
    const std::vector<std::string> commands = peer.commands();
    const std::vector<std::string> after = afterStartTls(commands);
    ASSERT_FALSE(after.empty()) << "no STARTTLS";
    // Every command after STARTTLS must carry the peer's "[tls] " mark.
    for (const std::string& c : after)
        EXPECT_EQ(c.rfind("[tls] ", 0), 0u) << c;
    // The credentials travelled inside TLS only.
    for (const std::string& c : commands) {
        // Wherever the Base64 password appears, the command must bear the "[tls] " mark.
        if (c.find(base64Encode(std::string("sendit"))) != std::string::npos) {
            EXPECT_EQ(c.rfind("[tls] ", 0), 0u) << c;
        }
    }
}

// RFC 3207: after the handshake the client knows nothing of the server and
// says EHLO again; this server offers AUTH only then.
TEST_F(EmailTest, EhloIsSentAgainInsideTls)
{
    SmtpPeer peer(tlsServer());
    EXPECT_EQ(mailThrough(peer), "");
    const std::vector<std::string> after = afterStartTls(peer.commands());
    ASSERT_GE(after.size(), 2u);
    // The first command inside TLS is EHLO again, and AUTH LOGIN follows it directly.
    EXPECT_EQ(after[0], "[tls] EHLO " + Email::localName());
    EXPECT_EQ(after[1], "[tls] AUTH LOGIN");
}

// Line breaks in the sender or recipient text stay inside their own
// command: no extra command reaches the server.
TEST_F(EmailTest, LineBreaksNeverReachTheEnvelope)
{
    SmtpPeer peer(tlsServer());
    EXPECT_EQ(mailThrough(peer,
                          [](Email& mail) {
                              mail.setFrom("Orvanta <orv@orv.test\r\nRCPT TO: <evil@orv.test>");
                              mail.setTo("bob@orv.test\nDATA\rRSET");
                          }),
              "");
    const std::vector<std::string> commands = afterStartTls(peer.commands());
    // count matches by prefix: exactly one MAIL FROM, one RCPT TO and one DATA inside TLS, and no
    // RSET.
    EXPECT_EQ(count(commands, "[tls] MAIL FROM:"), 1u);
    EXPECT_EQ(count(commands, "[tls] RCPT TO:"), 1u);
    EXPECT_EQ(count(commands, "[tls] DATA"), 1u);
    EXPECT_EQ(count(commands, "[tls] RSET"), 0u);
    EXPECT_EQ(count(commands, "[tls] MAIL FROM: <orv@orv.test  RCPT TO: <evil@orv.test>"), 1u);
}

// A server that refuses lines over 1000 octets (CRLF included) takes every
// alert: long header lines are folded, a long subject word becomes encoded
// words, a body with a long line travels as quoted-printable; and each mail
// reads back as it was written.
TEST_F(EmailTest, LongLinesReachAStrictServer)
{
    SmtpPeer::Behaviour b;
    // The peer counts lines longer than 1000 octets. No STARTTLS is offered here.
    b.maxLine = 1000;
    SmtpPeer peer(b);
    useServer(peer.port());
    std::string words;
    // About 3000 bytes of short words such as "disk0 full", so the subject can be folded between
    // words.
    while (words.size() < 3000)
        words += "disk" + std::to_string(words.size()) + " full ";
    words.pop_back();
    std::string utf8;
    // Multi-byte UTF-8 text of at least 1500 bytes, for both the subject and the body.
    while (utf8.size() < 1500)
        utf8 += "Störung € ";
    struct Case { const char* name; std::string subject, body; const char* encoding; };
    // The encoding is what the body is sent as. Bodies with a line too long for one SMTP line
    // switch to quoted-printable, and short ones stay 8bit.
    const Case cases[] = {
        {"long subject of words", words, "web01 down", "8bit"},
        {"long subject of one word", std::string(3000, 's'), "web01 down", "8bit"},
        {"long body line", "web01 is red", "first\n" + std::string(1500, 'b') + "\nlast", "quoted-printable"},
        {"long body line of signs, blanks and dots",
         "web01 is red", std::string(700, '=') + " \t" + std::string(700, '.') + " \n.\n..\nend  ", "quoted-printable"},
        {"long UTF-8 subject and body", utf8, utf8 + "\n" + utf8, "quoted-printable"},
        {"short lines stay as they are", "web01 is red", "line one\n.\nline three", "8bit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Email mail(options_);
        fill(mail);
        mail.setSubject(c.subject);
        mail.setBody(c.body);
        EXPECT_EQ(sendMail(mail), "");
    }
    // The peer keeps mails in arrival order, which matches the order of cases.
    const std::vector<std::string> mails = peer.mails();
    ASSERT_EQ(mails.size(), std::size(cases));
    const std::vector<Decoded> decoded = decode(mails);
    for (std::size_t i = 0; i < mails.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decoded[i].subject, c.subject);
        // The expected body gains "\n" because the mail ends its body with a line break before the
        // terminator.
        EXPECT_EQ(decoded[i].body, c.body + "\n");
        EXPECT_EQ(decoded[i].encoding, c.encoding);
        // The encoding's own line limit (RFC 2045 section 6.7), soft breaks
        // included, well inside the server's.
        if (std::string(c.encoding) == "quoted-printable") {
            const std::string& mail = mails[i];
            // The body starts after the first blank line. The check below walks it line by line by
            // CRLF.
            const std::size_t bodyStart = mail.find("\r\n\r\n");
            ASSERT_NE(bodyStart, std::string::npos);
            for (std::size_t at = bodyStart + 4; at < mail.size();) {
                const std::size_t end = mail.find("\r\n", at);
                const std::size_t stop = end == std::string::npos ? mail.size() : end;
                // Each line is at most 76 characters, soft-break "=" included.
                EXPECT_LE(stop - at, 76u) << mail.substr(at, stop - at);
                // When stop is the end of the mail, at passes mail.size() and the loop ends.
                at = stop + 2;
            }
        }
    }
    // No line of any mail went past the peer's 1000-octet limit.
    EXPECT_EQ(peer.longLines(), 0u);
}

TEST(EmailText, FoldedHeadersUnfoldToTheLine)
{
    std::string line = "Subject:";
    // Word i is i % 13 + 1 letters long, and every seventh word (i = 0, 7, 14 ...) is preceded by
    // three blanks. For example, i = 12 gives 13 w's after one blank.
    for (int i = 0; i < 60; ++i)
        line += (i % 7 == 0 ? "   " : " ") + std::string(static_cast<std::size_t>(i % 13 + 1), 'w');
    // A 200-letter word no fold can shorten, so only lines without it are held to kFoldWidth.
    line += " " + std::string(200, 'L') + " end";
    const std::string folded = Email::foldHeader(line);
    std::vector<std::string> parts;
    // Splits on CRLF; the last part runs to the end of the text.
    for (std::size_t start = 0;;) {
        const std::size_t end = folded.find("\r\n", start);
        parts.push_back(folded.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 2;
    }
    std::string unfolded;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        if (i > 0) {
            ASSERT_GE(part.size(), 2u);
            // A continuation is one blank then text. With a run of three blanks, the fold falls
            // before the last blank of the run.
            EXPECT_EQ(part[0], ' ');
            EXPECT_NE(part[1], ' ') << "a continuation line is one blank, then text";
        }
        if (part.find('L') == std::string::npos) {
            EXPECT_LE(part.size(), Email::kFoldWidth) << part;
        }
        // Joining the parts without their CRLFs must rebuild the line exactly, so folding only
        // inserts CRLF and never drops or adds a blank.
        unfolded += part;
    }
    const std::size_t lines = parts.size();
    EXPECT_GT(lines, 5u);
    EXPECT_EQ(unfolded, line);
    // A header shorter than kFoldWidth is returned as it is.
    EXPECT_EQ(Email::foldHeader("Subject: short"), "Subject: short");
}
