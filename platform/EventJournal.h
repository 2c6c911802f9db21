// This computer's event records, read the way the event-log check reads a
// Windows event log: the systemd journal through sd-journal, or the syslog
// files where no journal exists. Any thread; every read opens and closes its
// own journal handle. The process-wide location (a test seam) is guarded by
// its own mutex, taken only to copy it.
//
// Log names and record fields map onto the journal like this (the README
// repeats it for users):
//   "Security"    entries of the audit transport (_TRANSPORT=audit);
//   "System"      kernel entries (_TRANSPORT=kernel or driver) and entries of
//                 system units (_SYSTEMD_UNIT set, no _SYSTEMD_USER_UNIT, not
//                 a login session "session-*.scope" nor "user@*.service");
//   "Application" every other entry: user units, login sessions, programs
//                 outside any unit.
//   source        SYSLOG_IDENTIFIER, else _COMM; a source filter also accepts
//                 the entry's _SYSTEMD_UNIT ("cron.service").
//   event id      the decimal field EVENT_ID; an entry without it has none.
//   event type    EVENT_TYPE when it holds one of the codes below (our own
//                 event-log action writes it), else PRIORITY 0-3 error,
//                 4 warning, 5-7 (or none) information;
//                 audit entries audit_failure when the message holds
//                 "res=failed", else audit_success; only EVENT_TYPE gives "success".
//   time written  the entry's realtime stamp, whole seconds since 1970 (UTC).
//   message       MESSAGE.
// Without a journal the syslog files stand in: "/var/log/syslog" (else
// "/var/log/messages") for "System" (identifiers "kernel" and "systemd*")
// and "Application" (all others), "/var/log/auth.log" (else
// "/var/log/secure") for "Security"; their records are all information and
// carry no event id. Log names are compared without regard to letter case.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The Windows event type codes the check compares with.
enum EventTypeCode : int {
    kEventSuccess = 0,
    kEventError = 1,
    kEventWarning = 2,
    kEventInformation = 4,
    kEventAuditSuccess = 8,
    kEventAuditFailure = 16,
};

struct EventRecord
{
    std::string source;
    std::string unit;                // _SYSTEMD_UNIT, empty for syslog records
    std::optional<uint32_t> eventId;
    int type = kEventInformation;
    int64_t timeWritten = 0;         // seconds since 1970, UTC
    std::string message;
};

// Where the records come from. All empty: this computer's journal, and the
// syslog files when it has none.
struct EventLogLocation
{
    std::vector<std::string> journalFiles;  // read these journal files only
    std::string journalFolder;              // or the journal files of this folder
    std::string syslogFolder;               // folder of the fallback files ("/var/log")
    bool journalOnly = false;               // true: never fall back to syslog
};

// Which records pass the event-log check's filter; an unset member lets
// every record through.
struct EventFilter
{
    std::optional<std::string> source;   // exact, letter case counts
    std::optional<uint32_t> eventId;     // compared with the id's low 16 bits
    std::optional<int64_t> notBefore;    // "from" and "last" folded together
    std::optional<int> type;
    std::optional<std::string> message;  // exact substring

    bool matches(const EventRecord& record) const;
};

struct EventCount
{
    uint32_t matched = 0;
    uint32_t total = 0;
};

class EventJournal
{
public:
    // Uses the process-wide location (see setDefaultLocation).
    EventJournal();
    explicit EventJournal(EventLogLocation location);

    // Counts the records of the named log, oldest first, and those of them
    // that pass the filter. Throws std::runtime_error with the reason when
    // the log does not exist or cannot be opened or read: an unreadable log
    // is never an empty one.
    EventCount count(const std::string& logName, const EventFilter& filter) const;

    // Calls `visit` for every record of the named log, oldest first; throws
    // like count.
    void read(const std::string& logName, const std::function<void(const EventRecord&)>& visit) const;

    // The log an entry of these fields belongs to ("System", "Application"
    // or "Security").
    static std::string logOfEntry(const std::string& transport, const std::string& unit,
                                  const std::string& userUnit);

    // Test seam: where EventJournal() reads from. Empty restores the system.
    static void setDefaultLocation(const EventLogLocation& location);

private:
    void readJournal(int logIndex, const std::function<void(const EventRecord&)>& visit, bool& found) const;
    void readSyslog(int logIndex, const std::function<void(const EventRecord&)>& visit) const;

    EventLogLocation location_;
};

} // namespace platform
