/*
 * Reads one named log ("System", "Application" or "Security") and hands each record to a visitor,
 * oldest first. read turns the name into a log index and tries readJournal; it calls readSyslog
 * only when readJournal left `found` false, meaning no journal with data was read. count wraps
 * read and applies an EventFilter to each record. The default location is process-wide state,
 * copied under its own mutex. Journal entries are sorted into logs by logOfEntry, syslog lines by
 * their identifier.
 */
#include "platform/EventJournal.h"

#include "platform/SystemErrorText.h"

#include <systemd/sd-journal.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <cstdio>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// How many journal files under `folder` (and its machine folders) this
// process cannot read; `files` counts them all. sd-journal skips such files
// without a word, so the part it reads would pass for the whole log.
void countUnreadable(const std::string& folder, int depth, int& files, int& unreadable)
{
    // A folder that cannot be opened for any reason but EACCES (a missing one, say) adds nothing.
    // A folder denied with EACCES counts as one unreadable file, since its files cannot even be
    // listed.
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        if (errno == EACCES) {
            ++files;
            ++unreadable;
        }
        return;
    }
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = folder + "/" + name;
        struct stat st {};
        // An entry that vanishes, or cannot be stat'ed, between readdir and stat is skipped rather
        // than counted.
        if (::stat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            // depth bounds the recursion: called with 1, it enters the machine folders one level
            // down and no deeper.
            if (depth > 0)
                countUnreadable(path, depth - 1, files, unreadable);
            continue;
        }
        // size > 8 keeps both compares in range: at size 9 the ".journal~" compare starts at
        // offset 0. Archived "x.journal~" files count as well as active ones.
        const bool journal = name.size() > 8 && (name.compare(name.size() - 8, 8, ".journal") == 0
                                                 || name.compare(name.size() - 9, 9, ".journal~") == 0);
        if (!S_ISREG(st.st_mode) || !journal)
            continue;
        ++files;
        // access tests the real user's permission, so a file counts as unreadable when that user
        // may not read it.
        if (::access(path.c_str(), R_OK) != 0)
            ++unreadable;
    }
    ::closedir(dir);
}

// Indices into kLogNames; the readers pass these ints around, so the order of the names must
// match.
enum LogIndex { kSystem = 0, kApplication = 1, kSecurity = 2 };
const char* const kLogNames[] = {"System", "Application", "Security"};

std::mutex& locationLock()
{
    static std::mutex lock;
    return lock;
}

EventLogLocation& defaultLocation()
{
    // Built empty at first use, so reads go to the system journal and then /var/log until
    // setDefaultLocation changes it.
    static EventLogLocation location;  // guarded by locationLock()
    return location;
}

int logIndexOf(const std::string& name)
{
    // Compares letter by letter through tolower, so "system" and "SYSTEM" both give 0. Any other
    // name gives -1, which read turns into an error.
    for (int i = 0; i < 3; ++i) {
        const std::string known = kLogNames[i];
        if (known.size() == name.size()
            && std::equal(known.begin(), known.end(), name.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
               }))
            return i;
    }
    return -1;
}

bool startsWith(const std::string& s, const char* head)
{
    // If s is shorter than head, compare only sees what s has and reports a mismatch; position 0
    // is always valid, so nothing throws.
    return s.compare(0, std::strlen(head), head) == 0;
}

struct JournalCloser
{
    // Lets Journal close the handle on every exit from readJournal, including the throws inside
    // its loop.
    void operator()(sd_journal* j) const { sd_journal_close(j); }
};
using Journal = std::unique_ptr<sd_journal, JournalCloser>;

// The value of one field of the current entry; empty when it has none.
std::string field(sd_journal* j, const char* name)
{
    const void* data = nullptr;
    size_t length = 0;
    // A missing field and a failed lookup both read as empty; callers cannot tell them apart.
    if (sd_journal_get_data(j, name, &data, &length) < 0)
        return {};
    const size_t skip = std::strlen(name) + 1;  // the data reads "NAME=value"
    // Guards against data shorter than the "NAME=" prefix, which would make length - skip wrap
    // around.
    if (length < skip)
        return {};
    return std::string(static_cast<const char*>(data) + skip, length - skip);
}

std::optional<uint32_t> decimal32(const std::string& text)
{
    // More than 10 digits cannot fit 32 bits, and 10 digits cannot overflow the 64-bit
    // accumulator. Example: "4294967295" gives 0xFFFFFFFF; "4294967296" passes the digit loop but
    // fails the range check; "12a" and "" give no id.
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value > 0xFFFFFFFFull)
        return std::nullopt;
    return static_cast<uint32_t>(value);
}

int typeOfPriority(const std::string& priority)
{
    // Only a single digit 0-7 counts; an absent PRIORITY or any other text is information.
    // Example: "3" gives error, "4" warning, "6" information.
    if (priority.size() != 1 || priority[0] < '0' || priority[0] > '7')
        return kEventInformation;
    const int p = priority[0] - '0';
    if (p <= 3)
        return kEventError;
    if (p == 4)
        return kEventWarning;
    return kEventInformation;
}

std::runtime_error journalError(const char* step, int r)
{
    // sd-journal returns negative errno values, so -r is the errno whose text is shown.
    return std::runtime_error(std::string(step) + ": " + errnoText(-r));
}

// One line of a syslog file: "2026-12-14T17:07:11.123456+00:00 host tag: text"
// as rsyslog writes by default, or the traditional "Dec 14 17:07:11 host tag:
// text". A line of neither form still counts, with no source and no time.
struct SyslogLine
{
    // Seconds since 1970 (UTC); 0 when the line has no time that parses.
    int64_t time = 0;
    std::string ident;
    std::string message;
};

int monthOf(const std::string& name)
{
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int i = 0; i < 12; ++i)
        if (name == kMonths[i])
            return i;
    return -1;
}

// Parses the first word as date and time. Fraction digits are skipped. What follows must be 'Z', a
// "+hh:mm" or "-hh:mm" offset, or nothing. Example: "...T17:07:11.5+02:00" gives 15:07:11 UTC,
// since the offset is subtracted.
bool parseIsoTime(const std::string& word, int64_t& time)
{
    std::tm tm{};
    int offsetSign = 0, offsetH = 0, offsetM = 0;
    char* end = nullptr;
    const char* p = word.c_str();
    end = strptime(p, "%Y-%m-%dT%H:%M:%S", &tm);
    if (!end)
        return false;
    // The fraction is dropped, so times are whole seconds like the journal records.
    if (*end == '.')
        while (std::isdigit(static_cast<unsigned char>(*++end))) {
        }
    if (*end == '+' || *end == '-') {
        offsetSign = *end == '-' ? -1 : 1;
        if (std::sscanf(end + 1, "%2d:%2d", &offsetH, &offsetM) != 2)
            return false;
    } else if (*end != 'Z' && *end != '\0') {
        return false;
    }
    // timegm reads tm as UTC. With +02:00 the sign is 1 and 7200 s are taken off; with 'Z' or no
    // offset the sign stays 0 and nothing is taken off.
    time = static_cast<int64_t>(timegm(&tm)) - offsetSign * (offsetH * 3600 + offsetM * 60);
    return true;
}

bool parseTraditionalTime(const std::string& line, size_t& pos, int64_t& time)
{
    // "Mmm dd hh:mm:ss": the day may be padded with a blank.
    if (line.size() < 16 || monthOf(line.substr(0, 3)) < 0)
        return false;
    int day = 0, h = 0, m = 0, s = 0;
    // Parsing starts after the month, so %d skips both the separating blank and a blank that pads
    // the day.
    if (std::sscanf(line.c_str() + 3, "%d %d:%d:%d", &day, &h, &m, &s) != 4)
        return false;
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    // The current local time supplies the year and the zone; tm_isdst -1 lets mktime work out
    // daylight saving for that date.
    localtime_r(&now, &tm);
    tm.tm_mon = monthOf(line.substr(0, 3));
    tm.tm_mday = day;
    tm.tm_hour = h;
    tm.tm_min = m;
    tm.tm_sec = s;
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    // Example: in early January, a line stamped late December resolves to nearly a year ahead, so
    // it moves to the year before. The one-day slack keeps lines only slightly ahead of this clock
    // in the current year.
    if (t > now + 86400) {  // the files carry no year: December's lines read in January
        tm.tm_year -= 1;
        tm.tm_isdst = -1;
        t = std::mktime(&tm);
    }
    time = t;
    // The traditional stamp "Mmm dd hh:mm:ss" is 15 characters long, so pos lands on the blank
    // before the host.
    pos = 15;
    return true;
}

SyslogLine parseSyslogLine(const std::string& line)
{
    SyslogLine out;
    size_t pos = 0;
    const size_t firstBlank = line.find(' ');
    // The ISO form is tried on the first word first; the traditional form only when that fails.
    if (firstBlank != std::string::npos && parseIsoTime(line.substr(0, firstBlank), out.time)) {
        pos = firstBlank;
    } else if (!parseTraditionalTime(line, pos, out.time)) {
        out.message = line;
        return out;
    }
    // Host, then the tag up to ':' or '['.
    size_t host = line.find_first_not_of(' ', pos);
    // The host is the first word after the stamp, and the tag starts after the blank that ends it.
    // A line that ends at the host is kept whole as the message.
    size_t tag = host == std::string::npos ? std::string::npos : line.find(' ', host);
    if (tag == std::string::npos) {
        out.message = line;
        return out;
    }
    ++tag;
    const size_t colon = line.find(": ", tag);
    std::string head = line.substr(tag, colon == std::string::npos ? std::string::npos : colon - tag);
    const size_t bracket = head.find('[');
    // Example: "... host cron[123]: done" gives head "cron[123]", ident "cron" (cut at '[') and
    // message "done". With no ": ", or a blank before it, there is no ident and the message runs
    // from the tag on.
    if (colon != std::string::npos && head.find(' ') == std::string::npos) {
        out.ident = head.substr(0, bracket);
        out.message = line.substr(colon + 2);
    } else {
        out.message = line.substr(tag);
    }
    return out;
}

} // namespace

bool EventFilter::matches(const EventRecord& record) const
{
    // The source filter passes a record whose identifier or systemd unit equals it, so
    // "cron.service" matches that unit's journal entries.
    if (source && *source != record.source && *source != record.unit)
        return false;
    // A record without an id never passes an id filter. Only the low 16 bits are compared, so an
    // id of 0x40000064 passes a filter of 100.
    if (eventId && (!record.eventId || (*record.eventId & 0xFFFFu) != *eventId))
        return false;
    // notBefore is inclusive: a record written in that very second passes.
    if (notBefore && record.timeWritten < *notBefore)
        return false;
    if (type && *type != record.type)
        return false;
    if (message && record.message.find(*message) == std::string::npos)
        return false;
    return true;
}

EventJournal::EventJournal()
{
    std::lock_guard<std::mutex> guard(locationLock());
    // The location is copied under the lock, so a later setDefaultLocation does not change this
    // object.
    location_ = defaultLocation();
}

EventJournal::EventJournal(EventLogLocation location) : location_(std::move(location)) {}

void EventJournal::setDefaultLocation(const EventLogLocation& location)
{
    std::lock_guard<std::mutex> guard(locationLock());
    defaultLocation() = location;
}

std::string EventJournal::logOfEntry(const std::string& transport, const std::string& unit,
                                     const std::string& userUnit)
{
    // Audit entries go to Security before any unit is looked at; kernel and driver entries go to
    // System.
    if (transport == "audit")
        return kLogNames[kSecurity];
    if (transport == "kernel" || transport == "driver")
        return kLogNames[kSystem];
    // An entry outside any unit, of a user unit, or of a user manager or login session goes to
    // Application. Every other system unit's entries go to System.
    if (unit.empty() || !userUnit.empty() || startsWith(unit, "user@") || startsWith(unit, "session-"))
        return kLogNames[kApplication];
    return kLogNames[kSystem];
}

EventCount EventJournal::count(const std::string& logName, const EventFilter& filter) const
{
    EventCount n;
    // Every record of the log counts toward total, whether or not it passes the filter.
    read(logName, [&](const EventRecord& record) {
        ++n.total;
        if (filter.matches(record))
            ++n.matched;
    });
    return n;
}

void EventJournal::read(const std::string& logName, const std::function<void(const EventRecord&)>& visit) const
{
    const int index = logIndexOf(logName);
    if (index < 0)
        throw std::runtime_error("The event log \"" + logName
                                 + "\" does not exist here; this computer keeps \"Application\", \"System\" and "
                                   "\"Security\".");
    bool found = false;
    // found turns true only once a journal with data is being read; otherwise the syslog files
    // stand in.
    readJournal(index, visit, found);
    if (!found)
        readSyslog(index, visit);
}

void EventJournal::readJournal(int logIndex, const std::function<void(const EventRecord&)>& visit, bool& found) const
{
    // The permission count runs only for this computer's journal or a named folder, never for an
    // explicit file list.
    if (location_.journalFiles.empty()) {
        std::vector<std::string> folders;
        if (!location_.journalFolder.empty())
            folders.push_back(location_.journalFolder);
        else
            folders = {"/var/log/journal", "/run/log/journal"};
        int files = 0;
        int unreadable = 0;
        // Each folder's machine folders are searched one level deep; a missing folder adds
        // nothing.
        for (const std::string& folder : folders)
            countUnreadable(folder, 1, files, unreadable);
        if (unreadable > 0)
            throw std::runtime_error(std::to_string(unreadable) + " of " + std::to_string(files)
                                     + " journal files of this computer cannot be read: the user that runs orv "
                                       "must be in the group \"systemd-journal\" or \"adm\".");
    }
    sd_journal* raw = nullptr;
    int r = 0;
    if (!location_.journalFiles.empty()) {
        std::vector<const char*> paths;
        for (const auto& p : location_.journalFiles)
            paths.push_back(p.c_str());
        paths.push_back(nullptr);
        // sd_journal_open_files takes a null-terminated array, hence the trailing nullptr. The
        // pointers point into location_, which outlives the call.
        r = sd_journal_open_files(&raw, paths.data(), 0);
    } else if (!location_.journalFolder.empty()) {
        r = sd_journal_open_directory(&raw, location_.journalFolder.c_str(), 0);
    } else {
        r = sd_journal_open(&raw, SD_JOURNAL_LOCAL_ONLY);
    }
    // A journal folder that is not there means no journal, as one without files.
    if (r == -ENOENT && location_.journalFiles.empty() && !location_.journalOnly)
        return;
    // With journalOnly set, or with a file list, a missing journal reaches this throw instead of
    // falling back to syslog.
    if (r < 0)
        throw journalError("The journal cannot be opened", r);
    Journal journal(raw);

    // A journal without any file is no journal: the syslog files stand in.
    uint64_t bytes = 0;
    // journalOnly skips this test, so an empty journal then counts as found and simply yields no
    // records.
    if (!location_.journalOnly && sd_journal_get_usage(journal.get(), &bytes) >= 0 && bytes == 0)
        return;
    found = true;

    r = sd_journal_seek_head(journal.get());
    if (r < 0)
        throw journalError("The journal cannot be read", r);
    // sd_journal_next returns 1 per entry, 0 at the end, and a negative errno on failure, which
    // the check after the loop throws.
    while ((r = sd_journal_next(journal.get())) > 0) {
        sd_journal* j = journal.get();
        const std::string transport = field(j, "_TRANSPORT");
        EventRecord record;
        record.unit = field(j, "_SYSTEMD_UNIT");
        // Entries of another log are skipped before any further field is read.
        if (logOfEntry(transport, record.unit, field(j, "_SYSTEMD_USER_UNIT")) != kLogNames[logIndex])
            continue;
        record.source = field(j, "SYSLOG_IDENTIFIER");
        if (record.source.empty())
            record.source = field(j, "_COMM");
        // A missing or non-decimal EVENT_ID leaves eventId unset.
        record.eventId = decimal32(field(j, "EVENT_ID"));
        record.message = field(j, "MESSAGE");
        // Audit entries are typed by the result written in their text, not by PRIORITY.
        if (transport == "audit")
            record.type = record.message.find("res=failed") != std::string::npos ? kEventAuditFailure
                                                                                  : kEventAuditSuccess;
        else
            record.type = typeOfPriority(field(j, "PRIORITY"));
        uint64_t usec = 0;
        // The microseconds are cut to whole seconds. An entry whose stamp cannot be read keeps
        // time 0.
        if (sd_journal_get_realtime_usec(j, &usec) >= 0)
            record.timeWritten = static_cast<int64_t>(usec / 1000000);
        visit(record);
    }
    // A count that stopped half-way would look like a smaller log.
    if (r < 0)
        throw journalError("The journal cannot be read", r);
}

void EventJournal::readSyslog(int logIndex, const std::function<void(const EventRecord&)>& visit) const
{
    // Security reads only the auth files; the other two logs share the general ones. The first
    // candidate that exists is used even if it cannot be opened, which then throws below.
    const std::string folder = location_.syslogFolder.empty() ? "/var/log" : location_.syslogFolder;
    const char* const* candidates = nullptr;
    static const char* const kGeneral[] = {"syslog", "messages", nullptr};
    static const char* const kAuth[] = {"auth.log", "secure", nullptr};
    candidates = logIndex == kSecurity ? kAuth : kGeneral;

    std::string path;
    for (const char* const* c = candidates; *c; ++c) {
        const std::string p = folder + "/" + *c;
        if (::access(p.c_str(), F_OK) == 0) {
            path = p;
            break;
        }
    }
    if (path.empty())
        throw std::runtime_error("This computer keeps neither a journal nor the syslog file " + folder + "/"
                                 + candidates[0] + ".");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error(path + ": " + errnoText(errno));
    std::string line;
    while (std::getline(in, line)) {
        // Strips a carriage return so CRLF files parse like LF ones; blank lines are not records.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        SyslogLine parsed = parseSyslogLine(line);
        // For System and Application the identifier decides: "kernel" and any "systemd…" go to
        // System. Everything else goes to Application, including lines with no identifier.
        // Security takes every line of its file.
        if (logIndex != kSecurity) {
            const bool system = parsed.ident == "kernel" || startsWith(parsed.ident, "systemd");
            if (system != (logIndex == kSystem))
                continue;
        }
        EventRecord record;
        record.source = parsed.ident;
        record.timeWritten = parsed.time;
        record.message = std::move(parsed.message);
        // Syslog records keep the default information type and no event id.
        visit(record);
    }
    // bad() means a read error. Reaching the end of the file sets only eof and fail, which pass.
    if (in.bad())
        throw std::runtime_error(path + ": " + errnoText(errno));
}

} // namespace platform
