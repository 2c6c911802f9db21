// Writes one entry into this computer's log, the counterpart of reporting an
// event to the Windows application event log: a datagram of the journal's
// native protocol, or, where no journal listens, an RFC 3164 line to the
// syslog socket. Entries use facility user, so the event-log check files
// them under "Application". Any thread; each write opens and closes its own
// socket. The process-wide socket paths (a test seam) are guarded by their
// own mutex, taken only to copy them.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <system_error>

namespace platform {

struct EventEntry
{
    std::string identifier;       // SYSLOG_IDENTIFIER, the event source
    std::string message;
    int type = 4;                 // an EventTypeCode (EventJournal.h)
    uint16_t category = 0;
    uint32_t eventId = 0;
    std::string messageId;        // 32 hex digits naming the entry's catalog text
};

struct EventLogPaths
{
    std::string journalSocket = "/run/systemd/journal/socket";
    std::string syslogSocket = "/dev/log";
};

// A write that failed: the errno, the socket that refused it, and whether
// the journal was absent (the entry then went for syslog).
class EventLogError : public std::system_error
{
public:
    EventLogError(int error, std::string socket, bool journalAbsent)
        : std::system_error(error, std::generic_category(), socket), socket_(std::move(socket)), journalAbsent_(journalAbsent)
    {
    }
    const std::string& socket() const { return socket_; }
    bool journalAbsent() const { return journalAbsent_; }

private:
    std::string socket_;
    bool journalAbsent_;
};

class EventLogWriter
{
public:
    // Uses the process-wide paths (see setDefaultPaths).
    EventLogWriter();
    explicit EventLogWriter(EventLogPaths paths);

    // Sends the entry to the journal, or to syslog when no journal listens.
    // Throws EventLogError with the errno of the failed send.
    void write(const EventEntry& entry) const;

    // Syslog severity of an event type: error err (3), warning and audit
    // failure warning (4), success notice (5), anything else info (6).
    static int severityOf(int type);
    // The journal's native datagram of the entry.
    static std::string journalDatagram(const EventEntry& entry);
    // The syslog line of the entry at a local time.
    static std::string syslogLine(const EventEntry& entry, std::time_t when, long pid);

    // Whether a send's errno means that nobody listens on that socket.
    static bool absent(int error);

    // Where EventLogWriter() sends to: the standard sockets, or those that
    // ORV_JOURNAL_SOCKET and ORV_SYSLOG_SOCKET name, read at first use.
    // Settable as a test seam.
    static void setDefaultPaths(const EventLogPaths& paths);
    static EventLogPaths defaultPaths();

private:
    EventLogPaths paths_;
};

// Whether standard error is already the systemd journal: systemd names the
// stream it gave a service as its standard error in JOURNAL_STREAM
// ("device:inode"), and a child that kept that stream is in the journal by
// it. A notice written to the journal need not be written there as well.
bool standardErrorIsJournal();

} // namespace platform
