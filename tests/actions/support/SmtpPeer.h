// A scripted SMTP server on 127.0.0.1 (a free port) for the mail client's
// tests: it speaks the real dialogue (EHLO or HELO, STARTTLS with a
// throwaway certificate, AUTH LOGIN, MAIL, RCPT, DATA, QUIT) as strictly as
// a careful server does, and misbehaves where the test asks. Connections
// are served one after the other on a thread of its own, which the
// destructor stops and joins. What it was told is kept for the test.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SmtpPeer
{
public:
    struct Behaviour
    {
        std::string greeting = "220 peer.test ESMTP\r\n";
        // The greeting goes on in "220-" lines for as long as the client reads.
        bool endlessGreeting = false;
        // EHLO offers STARTTLS; AUTH is offered, and taken, only inside TLS.
        bool startTls = false;
        // Sent in the clear right behind STARTTLS's "220", in the same write.
        std::string clearAfterStartTls;
        // A longer line, its CRLF included, is refused with "500 5.5.2 Line
        // too long"; in DATA the whole mail is refused at its end. 0: no limit.
        std::size_t maxLine = 0;
        // AUTH LOGIN takes this pair only.
        std::string login = "mailer";
        std::string password = "sendit";
    };

    explicit SmtpPeer(Behaviour behaviour);
    ~SmtpPeer();
    SmtpPeer(const SmtpPeer&) = delete;
    SmtpPeer& operator=(const SmtpPeer&) = delete;

    std::uint16_t port() const { return port_; }

    // Every command line in order, without CRLF; those that came inside TLS
    // begin with "[tls] ". The mail text is not among them.
    std::vector<std::string> commands() const;
    // The mails taken with 250, as the client meant them (dot-stuffing
    // undone, CRLF line ends, without the final "." line).
    std::vector<std::string> mails() const;
    // The lines refused for their length.
    std::size_t longLines() const;
    // Bytes that came in the clear behind "STARTTLS\r\n" before the
    // handshake; a client that sends them breaks the session (the server
    // closes it).
    std::string clearBeforeHandshake() const;

private:
    class Session;
    void run();
    void serve(int fd);

    const Behaviour behaviour_;
    int listenFd_ = -1;
    std::uint16_t port_ = 0;

    mutable std::mutex lock_;
    bool stopping_ = false;          // guarded by lock_
    int connectionFd_ = -1;          // guarded by lock_: shut down to stop
    std::vector<std::string> commands_;  // guarded by lock_
    std::vector<std::string> mails_;     // guarded by lock_
    std::size_t longLines_ = 0;          // guarded by lock_
    std::string clearBeforeHandshake_;   // guarded by lock_
    std::thread thread_;
};
