// Samba's smbd on a free loopback port, with a private configuration, state
// and password database in a temporary folder, standing in for a Windows
// computer: its registry and service manager answer `net rpc`. The one user
// is the test's own Unix user (smbd needs one) with password "pw-orvanta",
// known only to the private database. ready() is false, with why(), when
// smbd is not installed or the test does not run as root. Owned by one test.
#pragma once

#include "TempDir.h"

#include <string>
#include <sys/types.h>

class SambaServer
{
public:
    SambaServer();
    ~SambaServer();
    SambaServer(const SambaServer&) = delete;
    SambaServer& operator=(const SambaServer&) = delete;

    bool ready() const { return ready_; }
    const std::string& why() const { return why_; }
    int port() const { return port_; }
    const std::string& user() const { return user_; }
    static const char* password() { return "pw-orvanta"; }

private:
    TempDir dir_;
    pid_t pid_ = -1;
    int port_ = 0;
    std::string user_;
    bool ready_ = false;
    std::string why_;
};
