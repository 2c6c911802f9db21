// A private rsyslogd listening on a socket of its own in a temporary folder,
// never on /dev/log. It writes every message to "syslog" in the traditional
// file format (as the event-log check reads it) and to "priorities" as
// "<facility>.<severity> <tag><message>" lines; its own messages go to
// "rsyslogd.log" only, never to the machine's log. Ended and reaped with the
// object. ready() is false, with the reason in why(), when rsyslogd is
// missing or does not come up. Test thread only.
#pragma once

#include "TempDir.h"

#include <string>
#include <sys/types.h>

class SyslogServer
{
public:
    SyslogServer();
    ~SyslogServer();
    SyslogServer(const SyslogServer&) = delete;
    SyslogServer& operator=(const SyslogServer&) = delete;

    bool ready() const { return ready_; }
    const std::string& why() const { return why_; }
    const std::string& socket() const { return socket_; }
    // The folder holding "syslog", as the event-log check's syslog folder.
    const std::string& folder() const { return dir_.path(); }
    // Waits up to 10 s until the named file holds `text`; returns its content.
    std::string waitFor(const std::string& file, const std::string& text) const;

private:
    TempDir dir_;
    std::string socket_;
    pid_t pid_ = -1;
    bool ready_ = false;
    std::string why_;
};
