// The SMTP client of the e-mail action: one dialogue per run, straight to
// the recipient's mail exchanger or through the server of the options, with
// AUTH LOGIN (behind STARTTLS when the server offers it). One object per
// run, on the action's thread; every failure is an LCError.
#pragma once

#include "actions/MessageStream.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

class LCOptions;

class Email
{
public:
    // One command of a dialogue and the reply code that must open the last
    // line of its reply. The text is sized to the command: a long mail text
    // is one record, never cut.
    struct Message
    {
        enum class Role {
            Command,
            Hello,     // EHLO: its reply tells whether STARTTLS is offered
            MailText,  // its 250 means the mail is delivered
            Quit,      // may fail once the mail is delivered
        };
        std::string command;
        int code = 0;
        Role role = Role::Command;
    };

    static constexpr std::chrono::seconds kConnectLimit{10};
    static constexpr std::chrono::seconds kWriteLimit{10};
    static constexpr std::chrono::seconds kReplyLimit{10};
    // The server may check the whole mail before it answers.
    static constexpr std::chrono::seconds kMailTextLimit{60};
    // A longer reply is refused rather than read without end.
    static constexpr std::size_t kMaxReply = 64 * 1024;
    // The longest line SMTP carries, CRLF not counted (RFC 5321 4.5.3.1.6).
    static constexpr std::size_t kMaxLine = 998;
    // Header lines are folded to this width where they have blanks.
    static constexpr std::size_t kFoldWidth = 78;

    // Reads "mail_smtp", "mail_port", "mail_auth", "mail_login" and
    // "mail_passwd" from `options` when it sends.
    explicit Email(const LCOptions& options, MessageStream::Closing closing = {});
    ~Email();
    Email(const Email&) = delete;
    Email& operator=(const Email&) = delete;

    void setFrom(const std::string& text) { from_ = text; }
    void setTo(const std::string& text) { to_ = text; }
    void setSubject(const std::string& text) { subject_ = text; }
    void setBody(const std::string& text) { body_ = text; }
    // True: deliver to the recipient's mail exchanger on port 25.
    void setDirect(bool direct) { direct_ = direct; }

    void send();
    // One whole dialogue with the server; an empty login means HELO and no
    // AUTH.
    void transact(const std::string& host, std::uint16_t port, const std::string& login, const std::string& password);

    // The exchanger of lowest preference of the domain's MX records.
    static bool lookupMx(const std::string& domain, std::string& host);
    // The text between the first "<" and the first ">" when "<" comes
    // first; otherwise the whole text.
    static std::string extractAddress(const std::string& text);

    void writeCommand(const Message& message);
    // Reads one whole reply and returns it; throws when its last line does
    // not open with `code`.
    std::string readReply(int code, std::chrono::milliseconds limit = kReplyLimit);

    // The text after DATA: the headers, folded; the body with CRLF line
    // ends, as quoted-printable when a line is longer than kMaxLine, and
    // dot-stuffed; and the closing ".".
    static std::string mailText(const std::string& from, const std::string& to, const std::string& subject,
                                const std::string& body, std::time_t now);
    // The subject as a header value: CR and LF become blanks; one with
    // bytes beyond ASCII, or with a word too long for a line, becomes
    // RFC 2047 encoded words.
    static std::string headerSubject(const std::string& subject);
    // A header line folded (RFC 5322 2.2.3): CRLF put before blanks so that
    // lines keep within kFoldWidth where the blanks allow it; unfolding gives
    // the line back.
    static std::string foldHeader(const std::string& line);
    // "Thu, 01 Jan 2026 10:00:00 +0100": English names, whatever the locale.
    static std::string dateHeader(std::time_t now);
    // The name for HELO and EHLO: this computer's full name, else its host
    // name, else "localhost"; never empty.
    static std::string localName();

    // The commands of one dialogue, in order (STARTTLS is added while it
    // runs, when the EHLO reply offers it).
    std::vector<Message> dialogue(const std::string& login, const std::string& password, std::time_t now) const;

private:
    [[noreturn]] void fail(const std::string& text);
    void startTls(const std::string& host, std::uint16_t port);

    const LCOptions& options_;
    MessageStream stream_;
    std::string from_;
    std::string to_;
    std::string subject_;
    std::string body_;
    bool direct_ = false;
    std::string pending_;  // bytes received behind the last whole reply
};
