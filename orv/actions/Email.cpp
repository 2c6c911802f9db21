#include "actions/Email.h"

#include "common/Cryptography.h"
#include "common/LCError.h"
#include "common/LCMaintainLog.h"
#include "common/LCOptions.h"

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <netdb.h>
#include <resolv.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

std::string formatted(const char* format, const std::string& host, int port)
{
    char head[64];
    std::snprintf(head, sizeof head, format, "%s", port);
    std::string text = head;
    const std::size_t at = text.find("%s");
    return text.replace(at, 2, host);
}

std::string oneLine(std::string text)
{
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    return text;
}

// The reply as one line for a failure text, cut at a sane length.
std::string replyText(const std::string& reply)
{
    std::string text;
    for (std::size_t i = 0; i < reply.size(); ++i) {
        const char c = reply[i];
        if (c == '\r')
            continue;
        text += c == '\n' ? ' ' : c;
    }
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    constexpr std::size_t kShown = 1000;
    if (text.size() > kShown)
        text.resize(kShown);
    return text;
}

bool startsWithCode(const std::string& line, int code)
{
    const std::string digits = std::to_string(code);
    return line.compare(0, digits.size(), digits) == 0 && (line.size() == digits.size() || line[digits.size()] == ' ' || line[digits.size()] == '-');
}

// Whether a line of the EHLO reply names the extension ("250-STARTTLS").
bool offers(const std::string& reply, const char* keyword)
{
    std::size_t start = 0;
    const std::size_t len = std::strlen(keyword);
    while (start < reply.size()) {
        std::size_t end = reply.find('\n', start);
        if (end == std::string::npos)
            end = reply.size();
        std::string line = reply.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() >= 4 + len && strncasecmp(line.c_str() + 4, keyword, len) == 0 &&
            (line.size() == 4 + len || line[4 + len] == ' '))
            return true;
        start = end + 1;
    }
    return false;
}

// The lines of a text, split at line ends of any kind (CRLF, LF, CR).
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            lines.emplace_back();
            continue;
        }
        lines.back() += c;
    }
    return lines;
}

// The lines joined with CRLF, and a line that opens with "." gets one more,
// so that nothing in the body can end DATA early.
std::string dataText(const std::vector<std::string>& lines)
{
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += "\r\n";
        if (!lines[i].empty() && lines[i][0] == '.')
            out += '.';
        out += lines[i];
    }
    return out;
}

// Quoted-printable (RFC 2045 section 6.7): every line of the text becomes
// lines of at most 76 characters joined by soft breaks ("=" at the end).
std::vector<std::string> quotedPrintable(const std::vector<std::string>& lines)
{
    static const char kHex[] = "0123456789ABCDEF";
    constexpr std::size_t kWidth = 76;
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        std::string current;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const auto c = static_cast<unsigned char>(line[i]);
            const bool last = i + 1 == line.size();
            // A blank at the end of a line would be lost on the way.
            const bool plain = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last);
            std::string token = plain ? std::string(1, static_cast<char>(c)) : std::string{'=', kHex[c >> 4], kHex[c & 15]};
            // Room for the "=" of a soft break, unless this ends the line.
            if (current.size() + token.size() > (last ? kWidth : kWidth - 1)) {
                out.push_back(current + "=");
                current.clear();
            }
            current += token;
        }
        out.push_back(current);
    }
    return out;
}

// Length of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
std::size_t utf8Length(unsigned char lead)
{
    if (lead >= 0xF0 && lead < 0xF8)
        return 4;
    if (lead >= 0xE0)
        return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The longest run of characters without a blank.
std::size_t longestWord(const std::string& text)
{
    std::size_t longest = 0;
    std::size_t run = 0;
    for (char c : text) {
        run = isBlank(c) ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

// A reply line goes on in the next one only when it opens with three
// digits and "-" (RFC 5321 section 4.2.1); any other line ends the reply.
bool continues(const std::string& line)
{
    return line.size() >= 4 && std::isdigit(static_cast<unsigned char>(line[0])) &&
           std::isdigit(static_cast<unsigned char>(line[1])) && std::isdigit(static_cast<unsigned char>(line[2])) &&
           line[3] == '-';
}

} // namespace

Email::Email(const LCOptions& options, MessageStream::Closing closing) : options_(options), stream_(std::move(closing)) {}

Email::~Email() = default;

std::string Email::extractAddress(const std::string& text)
{
    const std::size_t open = text.find('<');
    const std::size_t close = text.find('>');
    if (open == std::string::npos || close == std::string::npos || open > close)
        return text;
    return text.substr(open + 1, close - open - 1);
}

bool Email::lookupMx(const std::string& domain, std::string& host)
{
    if (domain.empty())
        return false;
    // A resolver state of our own: res_query's shared one is not safe while
    // other action threads look names up too.
    struct __res_state state;
    std::memset(&state, 0, sizeof state);
    if (res_ninit(&state) != 0)
        return false;
    unsigned char answer[NS_PACKETSZ * 4];
    const int len = res_nquery(&state, domain.c_str(), ns_c_in, ns_t_mx, answer, sizeof answer);
    bool found = false;
    ns_msg msg;
    if (len > 0 && ns_initparse(answer, std::min<int>(len, sizeof answer), &msg) == 0) {
        int best = 0x10000;
        for (int i = 0; i < ns_msg_count(msg, ns_s_an); ++i) {
            ns_rr rr;
            if (ns_parserr(&msg, ns_s_an, i, &rr) != 0 || ns_rr_type(rr) != ns_t_mx || ns_rr_rdlen(rr) < 3)
                continue;
            const int preference = ns_get16(ns_rr_rdata(rr));
            char name[NS_MAXDNAME];
            if (dn_expand(ns_msg_base(msg), ns_msg_end(msg), ns_rr_rdata(rr) + 2, name, sizeof name) < 0 || name[0] == '\0')
                continue;  // the null MX "." names no host
            if (preference < best) {
                best = preference;
                host = name;
                found = true;
            }
        }
    }
    res_nclose(&state);
    return found;
}

std::string Email::localName()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return "localhost";
    std::string result = name;
    addrinfo hints{};
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &found) == 0 && found) {
        if (found->ai_canonname && found->ai_canonname[0] != '\0')
            result = found->ai_canonname;
        ::freeaddrinfo(found);
    }
    if (!result.empty() && result.back() == '.')
        result.pop_back();
    if (result.empty() || result.find_first_of(" \t\r\n") != std::string::npos)
        return "localhost";
    return result;
}

std::string Email::dateHeader(std::time_t now)
{
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm local{};
    localtime_r(&now, &local);
    const long offset = local.tm_gmtoff / 60;
    const long absolute = offset < 0 ? -offset : offset;
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", kDays[local.tm_wday], local.tm_mday,
                  kMonths[local.tm_mon], local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec, offset < 0 ? '-' : '+',
                  absolute / 60, absolute % 60);
    return text;
}

std::string Email::headerSubject(const std::string& subject)
{
    const std::string text = oneLine(subject);
    bool ascii = true;
    for (unsigned char c : text)
        if (c >= 0x80)
            ascii = false;
    // A word too long for any line cannot be folded; as encoded words it can.
    if (ascii && longestWord(text) + std::strlen("Subject: ") <= kMaxLine)
        return text;
    // Encoded words of at most 45 bytes of text each (75 characters with
    // their frame), split between characters; the blanks between them are
    // where the header folds, and a reader drops them.
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t end = i;
        while (end < text.size()) {
            const std::size_t len = utf8Length(static_cast<unsigned char>(text[end]));
            if (end + len - i > 45 && end > i)
                break;
            end = std::min(text.size(), end + len);
        }
        if (!out.empty())
            out += ' ';
        out += "=?UTF-8?B?" + base64Encode(text.substr(i, end - i)) + "?=";
        i = end;
    }
    return out;
}

std::string Email::foldHeader(const std::string& line)
{
    std::string out;
    std::size_t start = 0;
    while (line.size() - start > kFoldWidth) {
        // The line breaks before the last blank of a run, at the last such
        // place within the width (past it only for a longer word), so that
        // every continuation line is one blank and then text.
        std::size_t from = start + 2;
        if (start == 0) {
            // Not before the value's first word: a reader would take a value
            // that begins on the next line with that line's blank.
            const std::size_t colon = line.find(':');
            const std::size_t value = colon == std::string::npos ? 0 : line.find_first_not_of(" \t", colon + 1);
            from = value == std::string::npos ? line.size() : value + 1;
        }
        std::size_t best = std::string::npos;
        std::size_t after = std::string::npos;
        for (std::size_t i = from; i + 1 < line.size(); ++i) {
            if (!isBlank(line[i]) || isBlank(line[i + 1]))
                continue;
            if (i - start > kFoldWidth) {
                after = i;
                break;
            }
            best = i;
        }
        const std::size_t at = best != std::string::npos ? best : after;
        if (at == std::string::npos)
            break;
        out += line.substr(start, at - start) + "\r\n";
        start = at;
    }
    return out + line.substr(start);
}

std::string Email::mailText(const std::string& from, const std::string& to, const std::string& subject, const std::string& body,
                            std::time_t now)
{
    std::vector<std::string> lines = linesOf(body);
    bool longLine = false;
    for (const std::string& line : lines)
        longLine = longLine || line.size() > kMaxLine;
    // SMTP carries lines of at most 998 octets: a body with a longer one
    // travels as quoted-printable.
    if (longLine)
        lines = quotedPrintable(lines);
    return foldHeader("From: " + oneLine(from)) + "\r\n" + foldHeader("To: " + oneLine(to)) + "\r\n" +
           foldHeader("Subject: " + headerSubject(subject)) + "\r\nDate: " + dateHeader(now) +
           "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: " +
           (longLine ? "quoted-printable" : "8bit") + "\r\n\r\n" + dataText(lines) + "\r\n.\r\n";
}

std::vector<Email::Message> Email::dialogue(const std::string& login, const std::string& password, std::time_t now) const
{
    using Role = Message::Role;
    const std::string name = localName();
    std::vector<Message> list;
    if (login.empty()) {
        list.push_back({"HELO " + name + "\r\n", 250, Role::Command});
    } else {
        list.push_back({"EHLO " + name + "\r\n", 250, Role::Hello});
        list.push_back({"AUTH LOGIN\r\n", 334, Role::Command});
        list.push_back({base64Encode(login) + "\r\n", 334, Role::Command});
        list.push_back({base64Encode(password) + "\r\n", 235, Role::Command});
    }
    list.push_back({"MAIL FROM: <" + oneLine(extractAddress(from_)) + ">\r\n", 250, Role::Command});
    list.push_back({"RCPT TO: <" + oneLine(extractAddress(to_)) + ">\r\n", 250, Role::Command});
    list.push_back({"DATA\r\n", 354, Role::Command});
    list.push_back({mailText(from_, to_, subject_, body_, now), 250, Role::MailText});
    list.push_back({"QUIT\r\n", 221, Role::Quit});
    return list;
}

void Email::send()
{
    const std::string address = extractAddress(to_);
    if (direct_) {
        const std::size_t at = address.find('@');
        const std::string domain = at == std::string::npos ? std::string() : address.substr(at + 1);
        std::string host;
        if (domain.empty())
            throw LCError("The recipient \"" + address + "\" names no domain to find its mail server by.");
        if (!lookupMx(domain, host)) {
            sockaddr_in resolved{};
            char dotted[INET_ADDRSTRLEN] = {};
            std::string why;
            if (!MessageStream::resolve(domain, 25, resolved, &why) ||
                !inet_ntop(AF_INET, &resolved.sin_addr, dotted, sizeof dotted))
                throw LCError("Can not find a mail server for " + domain + ": it has no MX record and its name " +
                              "could not be resolved (" + why + ").");
            host = dotted;
        }
        transact(host, 25, "", "");
        return;
    }
    const std::string server = options_.getString("mail_smtp");
    // Without one the resolver would be asked for "" and its failure would
    // name an address no one gave.
    if (server.empty())
        throw LCError("No mail server is set in the options.");
    const auto port = static_cast<std::uint16_t>(options_.getInt("mail_port"));
    if (options_.getBool("mail_auth"))
        transact(server, port, options_.getString("mail_login"), options_.getString("mail_passwd"));
    else
        transact(server, port, "", "");
}

void Email::fail(const std::string& text)
{
    stream_.close();
    throw LCError(text);
}

void Email::transact(const std::string& host, std::uint16_t port, const std::string& login, const std::string& password)
{
    stream_.close();
    pending_.clear();
    sockaddr_in address{};
    // Nothing is bound here: the name was not found, and the resolver says why.
    std::string why;
    if (!MessageStream::resolve(host, port, address, &why))
        fail("Can not find the address of " + host + ": " + why + ".");
    if (!stream_.connect(address, kConnectLimit))
        fail(formatted("Can not connect to %s:%d.", host, port));
    try {
        readReply(220);
        bool delivered = false;
        for (const Message& message : dialogue(login, password, std::time(nullptr))) {
            if (message.role == Message::Role::Quit && delivered) {
                // The mail is the server's now: a QUIT that goes wrong
                // changes nothing about that.
                try {
                    writeCommand(message);
                    readReply(message.code);
                } catch (const LCError&) {
                    if (stream_.isOpen())
                        throw;  // only "Program is closing." leaves it open
                }
                break;
            }
            writeCommand(message);
            const std::string reply = readReply(message.code, message.role == Message::Role::MailText ? kMailTextLimit : kReplyLimit);
            if (message.role == Message::Role::Hello && !stream_.isTls() && offers(reply, "STARTTLS")) {
                startTls(host, port);
                writeCommand(message);
                readReply(message.code);
            }
            if (message.role == Message::Role::MailText)
                delivered = true;
        }
    } catch (...) {
        stream_.close();
        throw;
    }
    stream_.close();
}

void Email::startTls(const std::string& host, std::uint16_t port)
{
    writeCommand({"STARTTLS\r\n", 220, Message::Role::Command});
    readReply(220);
    // Whatever came with the 220 was sent in the clear and must not be
    // taken as the first reply inside TLS.
    pending_.clear();
    std::string untrusted;
    if (!stream_.startTls(host, kConnectLimit, untrusted))
        fail(formatted("Can not start TLS with %s:%d.", host, port));
    if (!untrusted.empty())
        ORV_LOG(LM_NOTICE, ACE_TEXT("%T  Warning: the certificate of mail server %C is not trusted (%C); the mail goes on\n"),
                host.c_str(), untrusted.c_str());
}

void Email::writeCommand(const Message& message)
{
    if (stream_.sendAll(message.command, kWriteLimit) != MessageStream::Io::Ok)
        fail("Can not write into socket.");
}

std::string Email::readReply(int code, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::size_t lineStart = 0;
    for (;;) {
        // Whole lines only: a reply ends at the line whose code is followed
        // by a blank (or by nothing).
        std::size_t end;
        while ((end = pending_.find('\n', lineStart)) != std::string::npos) {
            std::string line = pending_.substr(lineStart, end - lineStart);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lineStart = end + 1;
            if (continues(line))
                continue;
            const std::string reply = pending_.substr(0, lineStart);
            pending_.erase(0, lineStart);
            if (!startsWithCode(line, code))
                fail("SMTP server wrong reply (" + replyText(reply) + ").");
            return reply;
        }
        if (pending_.size() > kMaxReply)
            fail("SMTP server wrong reply (" + replyText(pending_.substr(0, 200)) + ").");
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || stream_.receive(pending_, 4096, left) != MessageStream::Io::Ok)
            fail("Can not read from socket.");
    }
}
