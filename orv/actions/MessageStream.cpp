/*
 * A TCP client stream with optional TLS through OpenSSL, serving the message protocols. connect
 * opens fd_. sendAll and receive loop over send/recv or SSL_write/SSL_read, and poll through
 * waitFor when a call would block. startTls wraps fd_ in ctx_ and ssl_, and the handshake's trust
 * result comes back apart from its success. All waits run against one deadline per call, in slices
 * that check the closing callback. close, also run by the destructor, frees ssl_, ctx_ and fd_.
 */
#include "actions/MessageStream.h"

#include "common/LCError.h"
#include "platform/StoppableConnect.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace {

using Clock = std::chrono::steady_clock;

// OpenSSL writes to the socket with write(), which raises SIGPIPE when the
// peer has gone. The signal is blocked on this thread for the call, and one
// that it raised is taken off again, so a process that does not ignore
// SIGPIPE (a test, a library user) is not ended by a vanished server.
class SigpipeGuard
{
public:
    // Notes whether SIGPIPE was already pending before blocking, so that the destructor drains
    // only signals raised while the guard lived.
    SigpipeGuard()
    {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe, &old_);
    }
    // A zero-timeout sigtimedwait removes pending SIGPIPEs without waiting. Draining must come
    // before the old mask is restored, or the signal would be delivered.
    ~SigpipeGuard()
    {
        if (!wasPending_) {
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            const timespec zero{0, 0};
            while (sigtimedwait(&pipe, nullptr, &zero) > 0) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    SigpipeGuard(const SigpipeGuard&) = delete;
    SigpipeGuard& operator=(const SigpipeGuard&) = delete;

private:
    sigset_t old_;
    bool wasPending_ = false;
};

// startTls uses this test to check the certificate against an IP address, where a host name check
// and SNI do not apply.
bool isAddressLiteral(const std::string& name)
{
    in_addr v4;
    in6_addr v6;
    return inet_pton(AF_INET, name.c_str(), &v4) == 1 || inet_pton(AF_INET6, name.c_str(), &v6) == 1;
}

} // namespace

// An empty closing callback means checkClosing never throws.
MessageStream::MessageStream(Closing closing) : closing_(std::move(closing)) {}

MessageStream::~MessageStream()
{
    close();
}

// Every I/O loop calls this before each step, so a closing program ends an exchange within one
// poll slice.
void MessageStream::checkClosing() const
{
    if (closing_ && closing_())
        throw LCError("Program is closing.");
}

// Looks up IPv4 only and takes the first result. An empty host fails as EAI_NONAME without a
// lookup. The reason text comes from errno for EAI_SYSTEM, from gai_strerror for other codes, and
// is "no IPv4 address" when the lookup succeeds with no result.
bool MessageStream::resolve(const std::string& host, std::uint16_t port, sockaddr_in& address, std::string* why)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int code = host.empty() ? EAI_NONAME : ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (code != 0 || !found) {
        if (why)
            *why = code == EAI_SYSTEM ? std::strerror(errno) : code != 0 ? ::gai_strerror(code) : "no IPv4 address";
        if (found)
            ::freeaddrinfo(found);
        return false;
    }
    std::memcpy(&address, found->ai_addr, sizeof address);
    address.sin_port = htons(port);
    ::freeaddrinfo(found);
    return true;
}

// Polls in slices of at most kSlice, so checkClosing runs between slices. Once the time left
// rounds to 0 ms or less, the result is TimedOut. EINTR repeats the loop; any other poll error
// gives Failed.
MessageStream::Io MessageStream::waitFor(short events, Clock::time_point deadline) const
{
    for (;;) {
        checkClosing();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return Io::TimedOut;
        pollfd p{fd_, events, 0};
        const int n = ::poll(&p, 1, static_cast<int>(std::min(left, kSlice).count()));
        if (n > 0)
            return Io::Ok;  // errors and hang-ups show in the call that follows
        if (n < 0 && errno != EINTR)
            return Io::Failed;
    }
}

// Any earlier socket and TLS state is dropped first. If the connect fails, closing is checked
// again, so a failure caused by closing throws the closing error instead of returning false.
bool MessageStream::connect(const sockaddr_in& address, std::chrono::milliseconds limit)
{
    close();
    checkClosing();
    fd_ = platform::connectWithin(address, limit, closing_, kSlice);
    if (fd_ < 0)
        checkClosing();
    return fd_ >= 0;
}

// The limit covers the whole buffer, not each chunk. The plain branch uses MSG_NOSIGNAL and needs
// no SigpipeGuard. A send of 0 bytes falls through to the wait.
MessageStream::Io MessageStream::sendAll(const std::string& bytes, std::chrono::milliseconds limit)
{
    if (fd_ < 0)
        return Io::Failed;
    const auto deadline = Clock::now() + limit;
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        checkClosing();
        short waitEvents = POLLOUT;
        if (ssl_) {
            // A retried SSL_write must hand over the same bytes again, which
            // this loop does: `sent` moves only on success.
            SigpipeGuard guard;
            const int n = SSL_write(ssl_, bytes.data() + sent, static_cast<int>(bytes.size() - sent));
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
                continue;
            }
            const int error = SSL_get_error(ssl_, n);
            // WANT_READ during a write means TLS must read from the peer first, so the wait is for
            // input.
            if (error == SSL_ERROR_WANT_READ)
                waitEvents = POLLIN;
            else if (error != SSL_ERROR_WANT_WRITE)
                return Io::Failed;
        } else {
            const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                return Io::Failed;
        }
        const Io waited = waitFor(waitEvents, deadline);
        if (waited != Io::Ok)
            return waited;
    }
    return Io::Ok;
}

// Returns after the first chunk of up to max bytes, appended to out, so callers loop until they
// have a full reply. Ended reports an orderly close by the peer.
MessageStream::Io MessageStream::receive(std::string& out, std::size_t max, std::chrono::milliseconds limit)
{
    if (fd_ < 0)
        return Io::Failed;
    const auto deadline = Clock::now() + limit;
    std::string buffer(max, '\0');
    for (;;) {
        checkClosing();
        short waitEvents = POLLIN;
        if (ssl_) {
            // Bytes already decrypted inside OpenSSL never wake poll(), so
            // the read is tried first and poll() only after WANT_READ.
            SigpipeGuard guard;
            const int n = SSL_read(ssl_, buffer.data(), static_cast<int>(max));
            if (n > 0) {
                out.append(buffer.data(), static_cast<std::size_t>(n));
                return Io::Ok;
            }
            const int error = SSL_get_error(ssl_, n);
            if (error == SSL_ERROR_ZERO_RETURN)
                return Io::Ended;
            if (error == SSL_ERROR_WANT_WRITE)
                waitEvents = POLLOUT;
            else if (error == SSL_ERROR_SYSCALL && ERR_peek_error() == 0)
                return Io::Ended;  // closed without a close_notify
            else if (error != SSL_ERROR_WANT_READ) {
                // The thread's OpenSSL error queue is emptied so a stale entry does not colour a
                // later SSL_get_error.
                ERR_clear_error();
                return Io::Failed;
            }
        } else {
            const ssize_t n = ::recv(fd_, buffer.data(), max, 0);
            if (n > 0) {
                out.append(buffer.data(), static_cast<std::size_t>(n));
                return Io::Ok;
            }
            if (n == 0)
                return Io::Ended;
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                return Io::Failed;
        }
        const Io waited = waitFor(waitEvents, deadline);
        if (waited != Io::Ok)
            return waited;
    }
}

// Returns false when there is no socket or TLS is already on. It returns true once the handshake
// completes, even when the certificate is not trusted: then `untrusted` holds the reason, and it
// is empty when the check passed. A failed or timed-out handshake also closes the socket, so the
// caller must connect again.
bool MessageStream::startTls(const std::string& peerName, std::chrono::milliseconds limit, std::string& untrusted)
{
    untrusted.clear();
    if (fd_ < 0 || ssl_)
        return false;
    ctx_ = SSL_CTX_new(TLS_client_method());
    if (!ctx_)
        return false;
    SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
    SSL_CTX_set_default_verify_paths(ctx_);  // honours SSL_CERT_FILE and SSL_CERT_DIR
    // The check's outcome is read after the handshake: a server that worked
    // in the clear must keep working with a certificate we cannot trust.
    SSL_CTX_set_verify(ctx_, SSL_VERIFY_NONE, nullptr);
    ssl_ = SSL_new(ctx_);
    if (!ssl_ || SSL_set_fd(ssl_, fd_) != 1) {
        close();
        return false;
    }
    // An empty peerName sets no name or address check, so only the chain is judged.
    if (isAddressLiteral(peerName)) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), peerName.c_str());
    } else if (!peerName.empty()) {
        SSL_set_tlsext_host_name(ssl_, peerName.c_str());
        SSL_set1_host(ssl_, peerName.c_str());
    }
    const auto deadline = Clock::now() + limit;
    for (;;) {
        int n;
        {
            SigpipeGuard guard;
            n = SSL_connect(ssl_);
        }
        if (n == 1)
            break;
        const int error = SSL_get_error(ssl_, n);
        short waitEvents;
        if (error == SSL_ERROR_WANT_READ)
            waitEvents = POLLIN;
        else if (error == SSL_ERROR_WANT_WRITE)
            waitEvents = POLLOUT;
        else {
            ERR_clear_error();
            close();
            return false;
        }
        Io waited;
        // waitFor throws when the program is closing; the stream is closed before the rethrow, as
        // on the other failure paths.
        try {
            waited = waitFor(waitEvents, deadline);
        } catch (...) {
            close();
            throw;
        }
        if (waited != Io::Ok) {
            close();
            return false;
        }
    }
    // The reference that SSL_get1 takes is released at once; only whether a certificate exists
    // matters. The verify result includes the host or IP match set above.
    X509* certificate = SSL_get1_peer_certificate(ssl_);
    if (!certificate) {
        untrusted = "no certificate";
    } else {
        X509_free(certificate);
        const long verified = SSL_get_verify_result(ssl_);
        if (verified != X509_V_OK)
            untrusted = X509_verify_cert_error_string(verified);
    }
    return true;
}

// Sends close_notify under TLS, then half-closes the write side, so that receive can still read
// the peer's last reply.
void MessageStream::shutdownSend()
{
    if (fd_ < 0)
        return;
    if (ssl_) {
        SigpipeGuard guard;
        SSL_shutdown(ssl_);  // our close_notify; the peer's is not waited for here
        ERR_clear_error();
    }
    ::shutdown(fd_, SHUT_WR);
}

// Repeated calls are harmless. The SSL object is freed before its context and socket, which it
// refers to.
void MessageStream::close()
{
    if (ssl_) {
        SSL_free(ssl_);
        ssl_ = nullptr;
    }
    if (ctx_) {
        SSL_CTX_free(ctx_);
        ctx_ = nullptr;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}
