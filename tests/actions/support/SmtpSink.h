// aiosmtpd on a free loopback port (the shared test server script: AUTH
// LOGIN for "mailer"/"sendit"), delivering into a Maildir of its own.
// Test thread only.
#pragma once

#include "ServerProcess.h"
#include "support/Maildir.h"

#include <cstdint>
#include <string>

class SmtpSink
{
public:
    static bool installed() { return ServerProcess::havePythonModule("aiosmtpd"); }

    // Keeps its Maildir and log in `folder`.
    explicit SmtpSink(const std::string& folder);

    bool ready() const { return server_.ready(); }
    std::string log() const { return server_.log(); }
    std::uint16_t port() const { return port_; }
    const Maildir& box() const { return box_; }

private:
    Maildir box_;
    std::uint16_t port_;
    ServerProcess server_;
};
