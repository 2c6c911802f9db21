/*
 * Carries one XMPP client session over a MessageStream: connect opens the socket, login opens the
 * stream and picks the legacy digest login or STARTTLS plus SASL, bind takes the resource,
 * sendMessage writes the stanza and closeStream collects any refusal. Incoming bytes collect in
 * pending_, and nextElement cuts them into whole elements; the first is the unclosed stream
 * header, tracked by headerRead_, and streamEnded_ records the server's closing tag. Packets are
 * built as text with Packet, while replies are parsed one element at a time with LCXmlDocument and
 * checked by local name. A failure closes the stream and throws LCError.
 */
#include "actions/Jabber.h"

#include "actions/ScramSha1.h"
#include "common/Cryptography.h"
#include "common/LCError.h"
#include "common/LCMaintainLog.h"
#include "common/LCUtils.h"
#include "common/LCXmlDocument.h"
#include "logs/LCBaseRecord.h"

#include <openssl/rand.h>

#include <cstdio>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

// read() compares a caught message against this text to decide whether to close the stream, so the
// same constant must be thrown wherever a parse fails.
const char kParseError[] = "XMPP proto parse error";
const char kNoLogin[] = "Can not pass auth_1 phase: the server offers no usable login.";
const char kAuth2[] = "Can not pass auth_2 phase.";
const char kSaslNs[] = "urn:ietf:params:xml:ns:xmpp-sasl";

// Drops a namespace prefix: "stream:features" gives "features", and a name without a colon comes
// back whole.
std::string localName(const std::string& name)
{
    const std::size_t colon = name.find(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

// The first child element of that name (without prefix), or the empty handle.
LCXmlElement child(const LCXmlElement& parent, const std::string& name)
{
    for (LCXmlElement c = parent.firstChild(); c; c = c.nextSibling())
        if (localName(c.name()) == name)
            return c;
    return {};
}

// Parses one element; the root's name, without prefix, goes to `name`.
LCXmlElement parseElement(LCXmlDocument& document, const std::string& text, std::string* name = nullptr)
{
    try {
        document.parse(text);
    } catch (const LCError&) {
        throw LCError(kParseError);
    }
    const LCXmlElement root = document.root();
    if (!root)
        throw LCError(kParseError);
    if (name)
        *name = localName(root.name());
    return root;
}

// The condition of an error element (its first child that is not <text>),
// with the server's own words from <text> behind it when it gives them.
std::string refusal(const LCXmlElement& error)
{
    std::string condition;
    std::string words;
    // The first child that is not text is the condition, and the first <text> supplies the words;
    // e.g. <error><item-not-found/><text> No such user </text></error> gives "item-not-found (No
    // such user)".
    for (LCXmlElement c = error.firstChild(); c; c = c.nextSibling()) {
        if (localName(c.name()) == "text") {
            if (words.empty())
                words = c.text();
        } else if (condition.empty()) {
            condition = localName(c.name());
        }
    }
    if (condition.empty())
        condition = "undefined-condition";
    // One line of sane length for the action log.
    words = logLineText(words, 500);
    // Only spaces are trimmed, from both ends; words that are all spaces count as none and leave
    // just the condition.
    const std::size_t first = words.find_first_not_of(' ');
    words = first == std::string::npos ? std::string() : words.substr(first, words.find_last_not_of(' ') - first + 1);
    return words.empty() ? condition : condition + " (" + words + ")";
}

// End of the tag or markup that opens at `at` ("<"), one past its ">", or npos.
std::size_t markupEnd(const std::string& s, std::size_t at)
{
    // Comments, CDATA sections and processing instructions end at their own closers, so a ">"
    // inside them does not end the markup.
    if (s.compare(at, 4, "<!--") == 0) {
        const std::size_t end = s.find("-->", at + 4);
        return end == std::string::npos ? end : end + 3;
    }
    if (s.compare(at, 9, "<![CDATA[") == 0) {
        const std::size_t end = s.find("]]>", at + 9);
        return end == std::string::npos ? end : end + 3;
    }
    if (s.compare(at, 2, "<?") == 0) {
        const std::size_t end = s.find("?>", at + 2);
        return end == std::string::npos ? end : end + 2;
    }
    // In a tag, a ">" inside a quoted attribute value is skipped: in <a b='x>y'> the end is one
    // past the last ">".
    char quote = 0;
    for (std::size_t i = at + 1; i < s.size(); ++i) {
        const char c = s[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i + 1;
        }
    }
    return std::string::npos;
}

std::size_t skipBlanks(const std::string& s, std::size_t at)
{
    while (at < s.size() && (s[at] == ' ' || s[at] == '\t' || s[at] == '\r' || s[at] == '\n'))
        ++at;
    return at;
}

} // namespace

Jabber::Packet& Jabber::Packet::text(const std::string& value)
{
    // Quotes are escaped on top of markupEscape so that a value can sit inside an attribute of
    // either quote style, as in to="...".
    for (char c : LCBaseRecord::markupEscape(value)) {
        if (c == '"')
            text_ += "&quot;";
        else if (c == '\'')
            text_ += "&apos;";
        else
            text_ += c;
    }
    return *this;
}

Jabber::Jabber(MessageStream::Closing closing) : stream_(std::move(closing))
{
    // Four random bytes give the 8 hex digits of the resource name, e.g. "Psi-0a1b2c3d".
    unsigned char random[4] = {};
    RAND_bytes(random, sizeof random);
    char hex[16];
    std::snprintf(hex, sizeof hex, "%02x%02x%02x%02x", random[0], random[1], random[2], random[3]);
    resource_ = std::string("Psi-") + hex;
}

Jabber::~Jabber() = default;

void Jabber::fail(const std::string& text)
{
    stream_.close();
    throw LCError(text);
}

std::string Jabber::digest(const std::string& streamId, const std::string& password)
{
    // "class": OpenSSL's SHA1() function, declared by a file batched with
    // this one, would otherwise hide our class.
    class SHA1 sha;
    sha.input(streamId.data(), streamId.size());
    sha.input(password.data(), password.size());
    return sha.hexDigest();
}

std::string Jabber::getAttribute(const std::string& reply, const std::vector<std::string>& path, const std::string& name)
{
    LCXmlDocument document;
    std::string rootName;
    LCXmlElement current = parseElement(document, reply, &rootName);
    // The root must match the first name of the path; an empty path is a parse error.
    if (path.empty() || rootName != path.front())
        throw LCError(kParseError);
    for (std::size_t i = 1; i < path.size(); ++i) {
        const LCXmlElement next = child(current, path[i]);
        if (!next)
            break;
        current = next;
    }
    return current.attribute(name);
}

std::size_t Jabber::elementEnd(const std::string& buffer, std::size_t start, bool& streamEnd)
{
    streamEnd = false;
    int depth = 0;
    std::size_t at = start;
    // Depth counts the start tags still open; e.g. for "<a><b/></a>" from 0, <a> gives depth 1,
    // <b/> (with "/" just before its ">") leaves it, and </a> brings it back to 0, so 11 is
    // returned.
    while (at < buffer.size()) {
        if (buffer[at] != '<') {
            if (depth == 0)
                return std::string::npos;  // character data outside an element
            const std::size_t next = buffer.find('<', at);
            if (next == std::string::npos)
                return next;
            at = next;
            continue;
        }
        const std::size_t end = markupEnd(buffer, at);
        if (end == std::string::npos)
            return end;
        // An end tag at depth 0 can only close something opened before `start`, which in this
        // stream is the stream header.
        if (buffer[at + 1] == '/') {
            if (depth == 0) {
                streamEnd = true;  // the end tag of the stream itself
                return end;
            }
            --depth;
        } else if (buffer[at + 1] != '!' && buffer[at + 1] != '?' && buffer[end - 2] != '/') {
            ++depth;
        }
        at = end;
        if (depth == 0)
            return end;
    }
    return std::string::npos;
}

void Jabber::connect()
{
    sockaddr_in address{};
    char port[16];
    // The ":port" text is used only in the failure message.
    std::snprintf(port, sizeof port, ":%u", port_);
    std::string why;
    if (!MessageStream::resolve(host_, port_, address, &why))
        fail("Can not find the address of " + host_ + ": " + why);
    if (!stream_.connect(address, kConnectLimit))
        fail("Can not connect to " + host_ + port);
    // Clearing the parse state lets a fresh connection start again with a stream header.
    pending_.clear();
    headerRead_ = false;
    streamEnded_ = false;
}

void Jabber::write(const std::string& packet)
{
    if (stream_.sendAll(packet, kWriteLimit) != MessageStream::Io::Ok)
        fail("Can not write into socket.");
}

// The next element, or false when the server ended the stream or the
// connection, or the deadline passed.
static bool nextElement(MessageStream& stream, std::string& pending, bool& headerRead, bool& streamEnded, std::string& reply,
                        Clock::time_point deadline)
{
    for (;;) {
        // Blanks between elements are skipped, but they stay in `pending` until an element behind
        // them is cut out.
        std::size_t at = skipBlanks(pending, 0);
        if (!headerRead) {
            // The stream header is an unclosed start tag behind an optional
            // declaration.
            while (at < pending.size() && pending.compare(at, 2, "<?") == 0) {
                const std::size_t end = markupEnd(pending, at);
                if (end == std::string::npos)
                    break;
                at = skipBlanks(pending, end);
            }
            // The header reply keeps any leading declaration and blanks, since it is cut from the
            // start of the buffer; openStream closes the tag before parsing it.
            if (at < pending.size() && pending[at] == '<' && pending.compare(at, 2, "<?") != 0) {
                const std::size_t end = markupEnd(pending, at);
                if (end != std::string::npos) {
                    reply = pending.substr(0, end);
                    pending.erase(0, end);
                    headerRead = true;
                    return true;
                }
            }
        } else if (at < pending.size()) {
            bool end = false;
            const std::size_t stop = Jabber::elementEnd(pending, at, end);
            if (stop != std::string::npos) {
                reply = pending.substr(at, stop - at);
                pending.erase(0, stop);
                if (end) {
                    streamEnded = true;
                    return false;
                }
                return true;
            }
            // Incomplete markup waits for more bytes; anything else that elementEnd rejects is
            // text outside an element.
            if (pending[at] != '<')
                throw LCError(kParseError);
        }
        // The size check runs before every receive, so a buffer that has grown past kMaxElement is
        // refused on the next pass rather than read further.
        if (pending.size() > Jabber::kMaxElement)
            throw LCError(kParseError);
        // One deadline covers all receives of this call, so many slow pieces cannot stretch the
        // wait beyond it.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0 || stream.receive(pending, 2560, left) != MessageStream::Io::Ok)
            return false;
    }
}

void Jabber::read(std::string& reply)
{
    reply.clear();
    bool ok = false;
    try {
        // Once the server has ended its stream, no read is tried and the call fails as a socket
        // read failure.
        ok = !streamEnded_ && nextElement(stream_, pending_, headerRead_, streamEnded_, reply, Clock::now() + kReadLimit);
    } catch (const LCError& e) {
        // Only the parse error closes the stream here; other LCErrors pass through unchanged.
        if (e.message() == kParseError)
            fail(kParseError);
        throw;
    }
    if (!ok)
        fail("Can not read from socket.");
}

void Jabber::readStanza(std::string& reply)
{
    for (;;) {
        read(reply);
        LCXmlDocument document;
        std::string name;
        parseElement(document, reply, &name);
        // Stream features that arrive between stanzas are read past; the first other element is
        // returned.
        if (name != "features")
            return;
    }
}

std::string Jabber::openStream(std::string& streamId)
{
    Packet header;
    header.raw("<?xml version=\"1.0\"?><stream:stream xmlns:stream=\"http://etherx.jabber.org/streams\" xmlns=\"jabber:client\" to=\"")
        .text(domain_)
        .raw("\" version=\"1.0\">");
    write(header.str());
    // The server answers with its own stream header, so header parsing restarts; this matters
    // after STARTTLS and SASL, where a new stream is opened on the same connection.
    headerRead_ = false;
    std::string reply;
    read(reply);
    // The header is an unclosed start tag, so its closing tag is appended to let it parse as a
    // whole document.
    const std::string whole = reply + "</stream:stream>";
    streamId = getAttribute(whole, {"stream"}, "id");
    if (streamId.empty())
        fail("Can not extract ID from <stream> tag.");
    // A server before XMPP 1.0 sends no features.
    const std::string version = getAttribute(whole, {"stream"}, "version");
    // The version is compared as text: "0.9" sorts before "1.0" and gives no features.
    if (version.empty() || version < "1.0")
        return {};
    read(reply);
    LCXmlDocument document;
    std::string name;
    parseElement(document, reply, &name);
    if (name != "features")
        fail(kParseError);
    return reply;
}

void Jabber::login()
{
    connect();
    std::string streamId;
    std::string features = openStream(streamId);

    bool tlsRequired = false;
    // Without features the server is taken as pre-1.0, and only the jabber:iq:auth login is tried.
    bool legacy = features.empty();
    bool sasl = false;
    {
        LCXmlDocument document;
        if (!features.empty()) {
            const LCXmlElement root = parseElement(document, features);
            const LCXmlElement tls = child(root, "starttls");
            tlsRequired = tls && child(tls, "required");
            const LCXmlElement auth = child(root, "auth");
            legacy = auth && auth.attribute("xmlns") == "http://jabber.org/features/iq-auth";
            // A STARTTLS offer counts as SASL too, since the mechanisms may only be listed on the
            // stream opened after TLS.
            sasl = bool(child(root, "mechanisms")) || bool(tls);
        }
    }
    if (legacy && !tlsRequired) {
        Packet query;
        query.raw("<iq type=\"get\" id=\"auth_1\" to=\"").text(domain_).raw("\"><query xmlns=\"jabber:iq:auth\"><username>");
        query.text(user_).raw("</username></query></iq>");
        write(query.str());
        std::string reply;
        readStanza(reply);
        const std::string type = getAttribute(reply, {"iq"}, "type");
        // An auth_1 error is fatal only when no SASL path is left; otherwise the run falls through
        // to SASL.
        if (type == "error" && !sasl)
            fail("Can not pass auth_1 phase.");
        if (type != "error") {
            LCXmlDocument document;
            const LCXmlElement root = parseElement(document, reply);
            const LCXmlElement fields = child(root, "query");
            // The legacy login is used only when the server asks for a digest field; any other
            // answer goes on to SASL.
            if (fields && child(fields, "digest")) {
                legacyLogin(streamId);
                return;
            }
        }
    }
    if (features.empty())
        fail(kNoLogin);
    saslLogin(features);
}

void Jabber::legacyLogin(const std::string& streamId)
{
    // Only the digest of the stream id and the password leaves, never the
    // password itself.
    Packet query;
    query.raw("<iq type=\"set\" id=\"auth_2\" to=\"").text(domain_).raw("\"><query xmlns=\"jabber:iq:auth\"><username>");
    // The digest goes in raw because it is hexadecimal and needs no escaping.
    query.text(user_).raw("</username><digest>").raw(digest(streamId, password_)).raw("</digest><resource>");
    query.text(resource_).raw("</resource></query></iq>");
    write(query.str());
    std::string reply;
    readStanza(reply);
    // Only an empty "result" is a login; an error or anything else is not.
    if (getAttribute(reply, {"iq"}, "type") != "result")
        fail(kAuth2);
}

void Jabber::startTls()
{
    write("<starttls xmlns=\"urn:ietf:params:xml:ns:xmpp-tls\"/>");
    std::string reply;
    readStanza(reply);
    LCXmlDocument document;
    std::string name;
    parseElement(document, reply, &name);
    if (name != "proceed")
        fail("Can not start TLS with " + host_ + ".");
    // Buffered bytes of the plain stream are dropped so that nothing from before the switch is
    // parsed as part of the encrypted stream.
    pending_.clear();
    std::string untrusted;
    if (!stream_.startTls(domain_, kConnectLimit, untrusted))
        fail("Can not start TLS with " + host_ + ".");
    // An untrusted certificate is logged as a notice, and the login continues.
    if (!untrusted.empty())
        ORV_LOG(LM_NOTICE, ACE_TEXT("%T  Warning: the certificate of XMPP server %C is not trusted (%C); the message goes on\n"),
                domain_.c_str(), untrusted.c_str());
}

void Jabber::saslLogin(std::string features)
{
    std::string streamId;
    {
        LCXmlDocument document;
        const LCXmlElement root = parseElement(document, features);
        // After the switch a new stream is opened inside TLS; its features and stream id replace
        // the plain ones.
        if (!stream_.isTls() && child(root, "starttls")) {
            startTls();
            features = openStream(streamId);
            if (features.empty())
                fail(kNoLogin);
        }
    }
    bool hasScram = false;
    bool hasPlain = false;
    {
        LCXmlDocument document;
        const LCXmlElement root = parseElement(document, features);
        const LCXmlElement mechanisms = child(root, "mechanisms");
        for (LCXmlElement m = mechanisms.firstChild(); m; m = m.nextSibling()) {
            if (m.text() == "SCRAM-SHA-1")
                hasScram = true;
            else if (m.text() == "PLAIN")
                hasPlain = true;
        }
    }
    // SCRAM-SHA-1 is chosen whenever it is offered, with or without TLS; PLAIN is only the
    // fallback.
    if (hasScram)
        scram();
    else if (hasPlain && stream_.isTls())
        plain();  // the password only ever travels inside TLS
    else
        fail(kNoLogin);
    // After SASL a fresh stream is opened on the same connection, and its features drive bind.
    bind(openStream(streamId));
}

// The root name and text of the next SASL element.
static std::string saslReply(Jabber& jabber, std::string& text)
{
    std::string reply;
    jabber.read(reply);
    LCXmlDocument document;
    std::string name;
    const LCXmlElement root = parseElement(document, reply, &name);
    text = root.text();
    return name;
}

void Jabber::scram()
{
    ScramSha1 scram(user_, password_);
    // The SASL payloads travel base64-encoded as the element text.
    write(std::string("<auth xmlns=\"") + kSaslNs + "\" mechanism=\"SCRAM-SHA-1\">" + base64Encode(scram.clientFirst()) + "</auth>");
    std::string text;
    if (saslReply(*this, text) != "challenge")
        fail(kAuth2);
    std::string final;
    if (!scram.clientFinal(base64Decode(text), final))
        fail(kAuth2);
    write(std::string("<response xmlns=\"") + kSaslNs + "\">" + base64Encode(final) + "</response>");
    // The success element's data must also pass ScramSha1::verifyServer, or the login fails.
    if (saslReply(*this, text) != "success" || !scram.verifyServer(base64Decode(text)))
        fail(kAuth2);
}

void Jabber::plain()
{
    // This is the PLAIN form: an empty authorization id, then NUL, the user, NUL and the password.
    const std::string credentials = std::string(1, '\0') + user_ + std::string(1, '\0') + password_;
    write(std::string("<auth xmlns=\"") + kSaslNs + "\" mechanism=\"PLAIN\">" + base64Encode(credentials) + "</auth>");
    std::string text;
    if (saslReply(*this, text) != "success")
        fail(kAuth2);
}

void Jabber::bind(const std::string& features)
{
    LCXmlDocument document;
    // Without features a placeholder root is parsed, so neither bind nor session is requested.
    const LCXmlElement root = parseElement(document, features.empty() ? std::string("<features/>") : features);
    std::string reply;
    if (child(root, "bind")) {
        Packet query;
        query.raw("<iq type=\"set\" id=\"bind_1\"><bind xmlns=\"urn:ietf:params:xml:ns:xmpp-bind\"><resource>");
        query.text(resource_).raw("</resource></bind></iq>");
        write(query.str());
        readStanza(reply);
        if (getAttribute(reply, {"iq"}, "type") != "result")
            fail("Can not bind resource " + resource_ + ".");
    }
    const LCXmlElement session = child(root, "session");
    // A session is set up only when it is offered and not marked optional.
    if (session && !child(session, "optional")) {
        write("<iq type=\"set\" id=\"session_1\"><session xmlns=\"urn:ietf:params:xml:ns:xmpp-session\"/></iq>");
        readStanza(reply);
        if (getAttribute(reply, {"iq"}, "type") != "result")
            fail("Can not bind resource " + resource_ + ".");
    }
}

void Jabber::sendMessage(const std::string& to, const std::string& subject, const std::string& body)
{
    Packet message;
    message.raw("<message type=\"normal\" to=\"").text(to).raw("\"><subject>").text(subject).raw("</subject><body>");
    message.text(body).raw("</body></message>");
    // No answer is awaited here; closeStream collects any refusal of the message.
    write(message.str());
}

void Jabber::closeStream()
{
    write("</stream:stream>");
    // The server answers for the message before it ends its stream, so an
    // error for it comes in here.
    const auto deadline = Clock::now() + kCloseLimit;
    std::string reply;
    try {
        // The loop stops when the server ends its stream, the connection ends or the deadline
        // passes; none of these counts as a failure.
        while (!streamEnded_ && nextElement(stream_, pending_, headerRead_, streamEnded_, reply, deadline)) {
            LCXmlDocument document;
            std::string name;
            const LCXmlElement root = parseElement(document, reply, &name);
            if (name == "error")
                fail("Message was refused: " + refusal(root) + ".");
            if (name == "message" && root.attribute("type") == "error")
                fail("Message was refused: " + refusal(child(root, "error")) + ".");
        }
    } catch (...) {
        stream_.close();
        throw;
    }
    stream_.shutdownSend();
    stream_.close();
}
