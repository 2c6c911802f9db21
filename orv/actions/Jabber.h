// The XMPP client of the XMPP message action: opens a client stream, logs
// in (the digest login of jabber:iq:auth where the server offers it, else
// STARTTLS and SASL SCRAM-SHA-1), sends one message and closes the stream.
// One object per run, on the action's thread; every failure is an LCError.
#pragma once

#include "actions/MessageStream.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class Jabber
{
public:
    // The text of one outgoing packet, built piece by piece; values are
    // escaped for XML on the way in.
    class Packet
    {
    public:
        Packet& raw(const std::string& markup)
        {
            text_ += markup;
            return *this;
        }
        // Escaped: "&<>\"'" become entities; what XML forbids becomes U+FFFD.
        Packet& text(const std::string& value);
        const std::string& str() const { return text_; }

    private:
        std::string text_;
    };

    static constexpr std::chrono::seconds kConnectLimit{10};
    static constexpr std::chrono::seconds kWriteLimit{10};
    static constexpr std::chrono::seconds kReadLimit{10};
    // How long the close waits for the server to end its stream.
    static constexpr std::chrono::seconds kCloseLimit{10};
    // Largest element a reply may be.
    static constexpr std::size_t kMaxElement = 64 * 1024;

    explicit Jabber(MessageStream::Closing closing = {});
    ~Jabber();
    Jabber(const Jabber&) = delete;
    Jabber& operator=(const Jabber&) = delete;

    // The local part of the JID, its password, where to connect, and the
    // JID's domain, which the stream and the queries are addressed to.
    void setUser(const std::string& user) { user_ = user; }
    void setPassword(const std::string& password) { password_ = password; }
    void setHost(const std::string& host) { host_ = host; }
    void setPort(std::uint16_t port) { port_ = port; }
    void setDomain(const std::string& domain) { domain_ = domain; }
    // The resource this run binds: "Psi-" and 8 random hex digits.
    const std::string& resource() const { return resource_; }

    void login();
    void connect();
    void sendMessage(const std::string& to, const std::string& subject, const std::string& body);
    // Ends our stream and reads until the server ends its own (at most
    // kCloseLimit); an error for the message or the stream fails the run
    // with "Message was refused: <condition>.".
    void closeStream();

    void write(const std::string& packet);
    // The next whole element of the server's stream (the first call: the
    // stream header, an unclosed start tag). Split elements are joined;
    // white space between elements is skipped.
    void read(std::string& reply);

    // The attribute of the element at `path` (names without prefix, first
    // the root's) in `reply`; "" when there is none. Throws "XMPP proto
    // parse error" for a text that is not XML or has another root.
    static std::string getAttribute(const std::string& reply, const std::vector<std::string>& path, const std::string& name);

    // The hexadecimal SHA-1 of the stream id followed by the password.
    static std::string digest(const std::string& streamId, const std::string& password);

    // Where a whole element ends in `buffer` (from `start`, its first "<"):
    // one past its end, or npos while it is incomplete. `streamEnd` is set
    // when the element is "</stream:stream>".
    static std::size_t elementEnd(const std::string& buffer, std::size_t start, bool& streamEnd);

private:
    [[noreturn]] void fail(const std::string& text);
    // Opens a stream to the domain and reads its header and features;
    // returns the features element ("" for a server without them).
    std::string openStream(std::string& streamId);
    // Reads the next element that is not stream features or a keep-alive.
    void readStanza(std::string& reply);
    void legacyLogin(const std::string& streamId);
    void saslLogin(std::string features);
    void scram();
    void plain();
    void bind(const std::string& features);
    void startTls();

    MessageStream stream_;
    std::string user_;
    std::string password_;
    std::string host_;
    std::uint16_t port_ = 0;
    std::string domain_;
    std::string resource_;
    std::string pending_;   // received, not yet handed out as an element
    bool headerRead_ = false;
    bool streamEnded_ = false;
};
