// A private message bus of our own (dbus-daemon), so a test never talks to
// the host's system bus; it starts no services on demand. Owned by one test;
// the daemon ends with the object. address() is empty when dbus-daemon is not
// installed or did not start: the test then skips.
#pragma once

#include "TempDir.h"

#include <string>
#include <sys/types.h>

class PrivateBus
{
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const std::string& address() const { return address_; }

private:
    TempDir folder_;
    pid_t pid_ = -1;
    std::string address_;
};
