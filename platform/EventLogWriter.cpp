/*
 * Builds an entry in the journal's native field format and sends it as one datagram to the journal
 * socket. A datagram too large for that goes instead as a sealed memory file passed over the
 * socket. When nobody listens on the journal socket, the entry goes as a syslog line to the syslog
 * socket. Each send opens its own socket, so writers share only the process-wide paths, which are
 * read from the environment at first use and copied under pathsLock.
 */
#include "platform/EventLogWriter.h"

#include "platform/EventJournal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <system_error>
#include <unistd.h>

namespace platform {

namespace {

// Syslog facility user; its code times 8 is added to the severity to form a syslog priority.
const int kFacilityUser = 1;

std::mutex& pathsLock()
{
    static std::mutex lock;
    return lock;
}

// The standard sockets, unless the environment names others (a chroot or a
// container without the host's journal; the tests, which must never write
// into the journal of the machine they run on).
EventLogPaths pathsFromEnvironment()
{
    EventLogPaths paths;
    if (const char* journal = std::getenv("ORV_JOURNAL_SOCKET"); journal && *journal)
        paths.journalSocket = journal;
    if (const char* syslog = std::getenv("ORV_SYSLOG_SOCKET"); syslog && *syslog)
        paths.syslogSocket = syslog;
    return paths;
}

EventLogPaths& sharedPaths()
{
    // Initialised once, at the first call, from the environment; later changes to the variables
    // are not seen.
    static EventLogPaths paths = pathsFromEnvironment();  // guarded by pathsLock()
    return paths;
}

class Socket
{
public:
    Socket() : fd_(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
    ~Socket()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Fills the address; false when the path does not fit.
bool addressOf(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // The path must leave at least one byte of sun_path for the terminating zero the memset wrote.
    // An empty path is refused too; callers report both cases as ENAMETOOLONG.
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

// 0 or the errno of the send.
int sendDatagram(const std::string& path, const std::string& bytes)
{
    sockaddr_un address;
    if (!addressOf(path, address))
        return ENAMETOOLONG;
    Socket s;
    if (s.get() < 0)
        return errno;
    ssize_t n;
    // A send interrupted by a signal is retried. MSG_NOSIGNAL keeps a failed send from raising
    // SIGPIPE.
    do
        n = ::sendto(s.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&address),
                     sizeof address);
    while (n < 0 && errno == EINTR);
    return n < 0 ? errno : 0;
}

// A datagram too big for the socket travels as a sealed memory file, which
// journald reads in place of the payload.
int sendAsMemoryFile(const std::string& path, const std::string& bytes)
{
    sockaddr_un address;
    if (!addressOf(path, address))
        return ENAMETOOLONG;
    const int fd = ::memfd_create("orv-event", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return errno;
    size_t done = 0;
    int error = 0;
    // write may take only part of the buffer, so the loop resumes where it stopped. A write of 0
    // bytes counts as EIO so the loop cannot spin forever.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // The seals fix the file's size and contents before it is handed over, so the receiver sees
    // exactly these bytes.
    if (error == 0 && ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) < 0)
        error = errno;
    if (error == 0) {
        Socket s;
        if (s.get() < 0) {
            error = errno;
        } else {
            msghdr msg{};
            msg.msg_name = &address;
            msg.msg_namelen = sizeof address;
            // The control buffer carries one descriptor as SCM_RIGHTS; alignas keeps the cmsghdr
            // properly aligned inside the char array.
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
            msg.msg_control = control;
            msg.msg_controllen = sizeof control;
            cmsghdr* c = CMSG_FIRSTHDR(&msg);
            c->cmsg_level = SOL_SOCKET;
            c->cmsg_type = SCM_RIGHTS;
            c->cmsg_len = CMSG_LEN(sizeof(int));
            std::memcpy(CMSG_DATA(c), &fd, sizeof(int));
            ssize_t n;
            do
                n = ::sendmsg(s.get(), &msg, MSG_NOSIGNAL);
            while (n < 0 && errno == EINTR);
            if (n < 0)
                error = errno;
        }
    }
    ::close(fd);
    // The memory file was closed just above on every path; after a successful send the receiver
    // holds its own descriptor to it.
    return error;
}

void addField(std::string& out, const char* name, const std::string& value)
{
    // Example: MESSAGE "hi" becomes "MESSAGE=hi\n".
    if (value.find('\n') == std::string::npos) {
        out += name;
        out += '=';
        out += value;
        out += '\n';
        return;
    }
    // A value with line breaks goes with its length, 64 bits little-endian.
    out += name;
    out += '\n';
    // Example: the 5-byte value "a\nbcd" becomes the name, "\n", the bytes 05 00 00 00 00 00 00
    // 00, the value, then "\n".
    uint64_t length = value.size();
    for (int i = 0; i < 8; ++i)
        out += static_cast<char>((length >> (8 * i)) & 0xFF);
    out += value;
    out += '\n';
}

} // namespace

// Nobody listens there: the journal is absent, not failing.
bool EventLogWriter::absent(int error)
{
    // These errnos mean the socket path is missing or nobody is bound to it. write then tries
    // syslog; any other error is thrown.
    return error == ENOENT || error == ECONNREFUSED || error == ENOTDIR;
}

EventLogWriter::EventLogWriter() : paths_(defaultPaths()) {}

EventLogWriter::EventLogWriter(EventLogPaths paths) : paths_(std::move(paths)) {}

void EventLogWriter::setDefaultPaths(const EventLogPaths& paths)
{
    std::lock_guard<std::mutex> guard(pathsLock());
    sharedPaths() = paths;
}

EventLogPaths EventLogWriter::defaultPaths()
{
    std::lock_guard<std::mutex> guard(pathsLock());
    return sharedPaths();
}

int EventLogWriter::severityOf(int type)
{
    switch (type) {
    case kEventError:
        return 3;
    case kEventWarning:
    case kEventAuditFailure:
        return 4;
    case kEventSuccess:
        return 5;
    default:
        // Information and every unknown code give info (6).
        return 6;
    }
}

std::string EventLogWriter::journalDatagram(const EventEntry& entry)
{
    std::string out;
    addField(out, "MESSAGE", entry.message);
    addField(out, "PRIORITY", std::to_string(severityOf(entry.type)));
    addField(out, "SYSLOG_FACILITY", std::to_string(kFacilityUser));
    addField(out, "SYSLOG_IDENTIFIER", entry.identifier);
    // MESSAGE_ID is left out when empty; every other field is always sent, with numbers in
    // decimal.
    if (!entry.messageId.empty())
        addField(out, "MESSAGE_ID", entry.messageId);
    addField(out, "EVENT_ID", std::to_string(entry.eventId));
    addField(out, "EVENT_CATEGORY", std::to_string(entry.category));
    // EVENT_TYPE keeps the exact type code, which PRIORITY cannot: warning and audit failure both
    // map to 4 there.
    addField(out, "EVENT_TYPE", std::to_string(entry.type));
    return out;
}

std::string EventLogWriter::syslogLine(const EventEntry& entry, std::time_t when, long pid)
{
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm tm{};
    localtime_r(&when, &tm);
    char head[64];
    // The priority is facility times 8 plus severity, so an error gives "<11>". %2d pads a
    // one-digit day with a blank, as the traditional stamp does.
    std::snprintf(head, sizeof head, "<%d>%s %2d %02d:%02d:%02d ", kFacilityUser * 8 + severityOf(entry.type),
                  kMonths[tm.tm_mon], tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return head + entry.identifier + "[" + std::to_string(pid) + "]: " + entry.message;
}

void EventLogWriter::write(const EventEntry& entry) const
{
    const std::string datagram = journalDatagram(entry);
    int error = sendDatagram(paths_.journalSocket, datagram);
    // Only these two errors, which a datagram too large for the socket gives, lead to the
    // memory-file route.
    if (error == EMSGSIZE || error == ENOBUFS)
        error = sendAsMemoryFile(paths_.journalSocket, datagram);
    if (error == 0)
        return;
    if (!absent(error))
        throw EventLogError(error, paths_.journalSocket, false);
    // Reached only when the journal is absent. The syslog line carries this process's id and the
    // current local time.
    error = sendDatagram(paths_.syslogSocket, syslogLine(entry, std::time(nullptr), static_cast<long>(::getpid())));
    if (error != 0)
        throw EventLogError(error, paths_.syslogSocket, true);
}

bool standardErrorIsJournal()
{
    const char* stream = std::getenv("JOURNAL_STREAM");
    unsigned long long device = 0;
    unsigned long long inode = 0;
    char rest = 0;
    // %c only matches if a character follows the inode, and then sscanf returns 3. So only exactly
    // "device:inode" gives 2 and passes.
    if (!stream || std::sscanf(stream, "%llu:%llu%c", &device, &inode, &rest) != 2)
        return false;
    struct stat st {};
    // Standard error counts as the journal stream only when both its device and its inode match
    // the ones systemd named.
    return ::fstat(STDERR_FILENO, &st) == 0 && static_cast<unsigned long long>(st.st_dev) == device &&
           static_cast<unsigned long long>(st.st_ino) == inode;
}

} // namespace platform
