/*
 * Runs a scripted SMTP server on a loopback socket, serving one client at a time. The constructor
 * listens and starts a thread whose run loop accepts a connection, records its descriptor under
 * lock_ and hands it to serve. serve answers line by line through a Session that uses either the
 * plain socket or OpenSSL over the same descriptor. All recorded results live under lock_ and are
 * copied out by the accessors. The destructor sets stopping_ and shuts the sockets down so a
 * blocked call returns and the thread can be joined.
 */
#include "SmtpPeer.h"

#include "common/Cryptography.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <csignal>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <strings.h>

namespace {

struct CtxFree
{
    void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
};

// A server context with a fresh self-signed certificate for "peer.test".
std::unique_ptr<SSL_CTX, CtxFree> serverContext()
{
    // Each call makes a new P-256 key and a version-3 certificate (value 2) with serial 1, valid
    // from an hour ago to a day ahead and signed by its own key with SHA-256. The context holds
    // its own references, so the local ones are freed here.
    std::unique_ptr<SSL_CTX, CtxFree> ctx(SSL_CTX_new(TLS_server_method()));
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    if (!ctx || !key || !cert)
        throw std::runtime_error("SmtpPeer: no TLS context");
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("peer.test"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509_sign(cert, key, EVP_sha256());
    SSL_CTX_use_certificate(ctx.get(), cert);
    SSL_CTX_use_PrivateKey(ctx.get(), key);
    X509_free(cert);
    EVP_PKEY_free(key);
    return ctx;
}

// Case-insensitive prefix test: "ehlo x" matches "EHLO ", and whatever follows the word is
// ignored.
bool startsWith(const std::string& line, const char* word)
{
    return strncasecmp(line.c_str(), word, std::strlen(word)) == 0;
}

} // namespace

// One connection: blocking reads and writes, in the clear or in TLS.
class SmtpPeer::Session
{
public:
    // The Session does not own fd: only the TLS object is freed here, and run closes the socket.
    explicit Session(int fd) : fd_(fd) {}
    ~Session()
    {
        if (ssl_)
            SSL_free(ssl_);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool tls() const { return ssl_ != nullptr; }
    const std::string& buffered() const { return in_; }

    bool write(const std::string& bytes)
    {
        // Loops because send and SSL_write may take only part of the bytes. MSG_NOSIGNAL stops a
        // closed client from raising SIGPIPE on the plain path.
        std::size_t done = 0;
        while (done < bytes.size()) {
            const int n = ssl_ ? SSL_write(ssl_, bytes.data() + done, static_cast<int>(bytes.size() - done))
                               : static_cast<int>(::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL));
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    // One line without its CRLF (a bare LF ends it too); false when the
    // client closed first.
    bool readLine(std::string& line, std::size_t& octets)
    {
        for (;;) {
            // in_ may hold more than one line. For "EHLO a\r\nMAIL" the first call returns "EHLO
            // a" with octets 8 and leaves "MAIL" buffered, where buffered() can see it.
            const std::size_t end = in_.find('\n');
            if (end != std::string::npos) {
                octets = end + 1;
                line = in_.substr(0, end);
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                in_.erase(0, end + 1);
                return true;
            }
            char buffer[16384];
            const int n = ssl_ ? SSL_read(ssl_, buffer, sizeof buffer) : static_cast<int>(::recv(fd_, buffer, sizeof buffer, 0));
            if (n <= 0)
                return false;
            in_.append(buffer, static_cast<std::size_t>(n));
        }
    }

    bool startTls(SSL_CTX* ctx)
    {
        // TLS runs over the same descriptor and in_ is not cleared, which is why serve refuses
        // STARTTLS while bytes are still buffered.
        ssl_ = SSL_new(ctx);
        SSL_set_fd(ssl_, fd_);
        const bool ok = SSL_accept(ssl_) == 1;
        // Empties OpenSSL's per-thread error queue so that a failed handshake leaves nothing
        // behind for the next connection.
        ERR_clear_error();
        return ok;
    }

private:
    int fd_;
    SSL* ssl_ = nullptr;
    std::string in_;
};

SmtpPeer::SmtpPeer(Behaviour behaviour) : behaviour_(std::move(behaviour))
{
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // The zeroed port lets the kernel choose a free one, which getsockname then reports.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 16) != 0
        || ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw std::runtime_error("SmtpPeer: cannot listen on 127.0.0.1");
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { run(); });
}

SmtpPeer::~SmtpPeer()
{
    {
        // Done under lock_ so that run either sees stopping_ before storing a new connection, or
        // has already stored it here to be shut down.
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
        // Wakes a blocked accept, read or write of the peer's thread.
        ::shutdown(listenFd_, SHUT_RDWR);
        if (connectionFd_ >= 0)
            ::shutdown(connectionFd_, SHUT_RDWR);
    }
    thread_.join();
    ::close(listenFd_);
}

std::vector<std::string> SmtpPeer::commands() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return commands_;
}

std::vector<std::string> SmtpPeer::mails() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return mails_;
}

std::size_t SmtpPeer::longLines() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return longLines_;
}

std::string SmtpPeer::clearBeforeHandshake() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return clearBeforeHandshake_;
}

void SmtpPeer::run()
{
    // A TLS write to a client that has gone raises SIGPIPE on this thread;
    // blocked, it stays pending here and ends nothing.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        {
            std::lock_guard<std::mutex> guard(lock_);
            // A failed accept, as after the destructor's shutdown, or a pending stop ends the
            // thread; a connection accepted during the stop is closed without being served.
            if (stopping_ || fd < 0) {
                if (fd >= 0)
                    ::close(fd);
                return;
            }
            connectionFd_ = fd;
        }
        // Served without the lock so the accessors and the destructor can run meanwhile; later
        // clients wait in the listen backlog.
        serve(fd);
        std::lock_guard<std::mutex> guard(lock_);
        connectionFd_ = -1;
        ::close(fd);
    }
}

void SmtpPeer::serve(int fd)
{
    const auto ctx = behaviour_.startTls ? serverContext() : nullptr;
    Session s(fd);
    if (behaviour_.endlessGreeting) {
        // Each line is 206 bytes (4 + 200 + CRLF), and writing stops only when the client goes
        // away or the destructor shuts the socket down.
        const std::string line = "220-" + std::string(200, 'g') + "\r\n";
        while (s.write(line)) {
        }
        return;
    }
    if (!s.write(behaviour_.greeting))
        return;
    auto note = [&](const std::string& line) {
        std::lock_guard<std::mutex> guard(lock_);
        commands_.push_back((s.tls() ? "[tls] " : "") + line);
    };
    auto tooLong = [&](std::size_t octets) {
        // maxLine counts the CRLF. With maxLine 10, "NOOP123456\r\n" has 12 octets and is refused,
        // though note has already recorded it.
        if (behaviour_.maxLine == 0 || octets <= behaviour_.maxLine)
            return false;
        std::lock_guard<std::mutex> guard(lock_);
        ++longLines_;
        return true;
    };
    bool greeted = false;
    std::string line;
    std::size_t octets = 0;
    while (s.readLine(line, octets)) {
        note(line);
        if (tooLong(octets)) {
            if (!s.write("500 5.5.2 Line too long\r\n"))
                return;
            continue;
        }
        const bool authOffered = !behaviour_.startTls || s.tls();
        std::string reply;
        if (startsWith(line, "EHLO ")) {
            greeted = true;
            reply = "250-peer.test\r\n";
            if (behaviour_.startTls && !s.tls())
                reply += "250-STARTTLS\r\n";
            if (authOffered)
                reply += "250-AUTH LOGIN\r\n";
            reply += "250 8BITMIME\r\n";
        } else if (startsWith(line, "HELO ")) {
            greeted = true;
            reply = "250 peer.test\r\n";
        } else if (startsWith(line, "STARTTLS") && behaviour_.startTls && !s.tls()) {
            // STARTTLS matches only while TLS is offered and not yet running; otherwise it falls
            // through to the later branches.
            if (!s.buffered().empty()) {
                // Pipelined behind STARTTLS: it would be taken as if it came
                // inside TLS.
                std::lock_guard<std::mutex> guard(lock_);
                clearBeforeHandshake_ += s.buffered();
                return;
            }
            // The clear bytes go in the same write as the 220, so they arrive ahead of the
            // client's handshake.
            if (!s.write("220 2.0.0 Ready to start TLS\r\n" + behaviour_.clearAfterStartTls) || !s.startTls(ctx.get()))
                return;
            greeted = false;  // RFC 3207: the client starts afresh with EHLO
            continue;
        } else if (!greeted && !startsWith(line, "QUIT") && !startsWith(line, "NOOP")) {
            // Before EHLO or HELO only those, an offered STARTTLS, QUIT and NOOP are answered;
            // AUTH, MAIL and DATA get 503.
            reply = "503 5.5.1 Error: send HELO/EHLO first\r\n";
        } else if (startsWith(line, "AUTH LOGIN")) {
            if (!authOffered) {
                reply = "503 5.5.1 Error: authentication not enabled\r\n";
            } else {
                std::string user, password;
                // The two prompts are fixed strings; the answers are recorded still encoded and
                // are not checked against maxLine.
                if (!s.write("334 VXNlcm5hbWU6\r\n") || !s.readLine(user, octets) || !s.write("334 UGFzc3dvcmQ6\r\n")
                    || !s.readLine(password, octets))
                    return;
                note(user);
                note(password);
                const bool known = base64Decode(user) == behaviour_.login && base64Decode(password) == behaviour_.password;
                reply = known ? "235 2.7.0 Authentication successful\r\n" : "535 5.7.8 Error: authentication failed\r\n";
            }
        } else if (startsWith(line, "MAIL FROM:")) {
            reply = "250 2.1.0 Ok\r\n";
        } else if (startsWith(line, "RCPT TO:")) {
            reply = "250 2.1.5 Ok\r\n";
        } else if (startsWith(line, "DATA")) {
            if (!s.write("354 End data with <CR><LF>.<CR><LF>\r\n"))
                return;
            std::string mail;
            bool refused = false;
            for (;;) {
                if (!s.readLine(line, octets))
                    return;
                // Only a line that is exactly "." ends the mail; a line ".." is dot-stuffed and
                // becomes "." in the mail.
                if (line == ".")
                    break;
                // A too-long line marks the mail as refused, but reading continues to the end so
                // the reply stays in step with the client.
                refused = tooLong(octets) || refused;
                mail += (line.rfind('.', 0) == 0 ? line.substr(1) : line) + "\r\n";
            }
            if (refused) {
                reply = "500 5.5.2 Line too long\r\n";
            } else {
                std::lock_guard<std::mutex> guard(lock_);
                mails_.push_back(mail);
                reply = "250 2.0.0 Ok: queued\r\n";
            }
        } else if (startsWith(line, "RSET") || startsWith(line, "NOOP")) {
            reply = "250 2.0.0 Ok\r\n";
        } else if (startsWith(line, "QUIT")) {
            // The write result is ignored because the session ends either way.
            s.write("221 2.0.0 Bye\r\n");
            return;
        } else {
            reply = "502 5.5.2 Error: command not recognized\r\n";
        }
        if (!s.write(reply))
            return;
    }
}
