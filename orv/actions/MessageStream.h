// One TCP connection of a mail or XMPP dialogue, which may turn into TLS
// half-way (STARTTLS). Every wait is bounded, and every wait also ends,
// with LCError "Program is closing.", once the closing signal is raised.
// Owned by one client object (Email, Jabber) on one action thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include <netinet/in.h>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

class MessageStream
{
public:
    // Asked while a wait goes on; true ends the dialogue.
    using Closing = std::function<bool()>;

    enum class Io {
        Ok,
        Failed,    // an error on the connection
        TimedOut,  // the limit passed first
        Ended,     // the peer closed the connection (receive only)
    };

    // How often a wait looks at the closing signal.
    static constexpr std::chrono::milliseconds kSlice{100};

    explicit MessageStream(Closing closing = {});
    ~MessageStream();
    MessageStream(const MessageStream&) = delete;
    MessageStream& operator=(const MessageStream&) = delete;

    // The first IPv4 address of the name (a dotted address is taken as it
    // is); false when there is none, with the resolver's reason in `why`.
    static bool resolve(const std::string& host, std::uint16_t port, sockaddr_in& address, std::string* why = nullptr);

    // Opens the connection; a connection still open is closed first. False
    // when it could not be made within the limit.
    bool connect(const sockaddr_in& address, std::chrono::milliseconds limit);
    bool isOpen() const { return fd_ >= 0; }

    // Every byte, within the limit.
    Io sendAll(const std::string& bytes, std::chrono::milliseconds limit);
    // What one receive gives, at most `max` bytes, appended to `out`.
    Io receive(std::string& out, std::size_t max, std::chrono::milliseconds limit);

    // The TLS handshake over the open connection, within the limit. The
    // peer's certificate is checked against the system's CA store and
    // `peerName`; a failed check does not stop the handshake: its reason
    // goes to `untrusted` (empty when the certificate was trusted), for the
    // caller to warn about. False when no TLS session came about.
    bool startTls(const std::string& peerName, std::chrono::milliseconds limit, std::string& untrusted);
    bool isTls() const { return ssl_ != nullptr; }

    // No more sending; reading goes on.
    void shutdownSend();
    void close();

    // Throws LCError "Program is closing." when the signal is raised.
    void checkClosing() const;

private:
    // Waits until the socket is readable (or writable); false at the
    // deadline or on an error.
    Io waitFor(short events, std::chrono::steady_clock::time_point deadline) const;

    Closing closing_;
    int fd_ = -1;
    SSL_CTX* ctx_ = nullptr;
    SSL* ssl_ = nullptr;
};
