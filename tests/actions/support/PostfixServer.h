// Postfix's smtpd on a free loopback port, from a configuration folder of
// its own: SASL through a private dovecot's auth socket (user "mailer",
// password "sendit"), delivery of "bob@orv.test" to a Maildir, the
// recipient "reject250@orv.test" refused with 550, and optionally STARTTLS
// with a throwaway certificate. Its log goes to the file "maillog" in its
// folder, never to the machine's syslog. Test thread only.
#pragma once

#include "ServerProcess.h"
#include "TempDir.h"
#include "support/Maildir.h"

#include <cstdint>
#include <memory>
#include <string>

class PostfixServer
{
public:
    static bool installed()
    {
        return ServerProcess::haveProgram("/usr/sbin/postfix") && ServerProcess::haveProgram("/usr/sbin/dovecot");
    }

    explicit PostfixServer(bool startTls);
    ~PostfixServer();

    bool ready() const { return ready_; }
    std::string log() const;
    std::uint16_t port() const { return port_; }
    const Maildir& bob() const { return *bob_; }

private:
    TempDir dir_;
    std::uint16_t port_ = 0;
    bool ready_ = false;
    std::string setupLog_;
    std::string postfixCommand_;  // "postfix -c <etc>" with its logging environment
    std::unique_ptr<Maildir> bob_;
    std::unique_ptr<ServerProcess> dovecot_;
    std::unique_ptr<ServerProcess> postfix_;
};
