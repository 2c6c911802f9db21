#include "common/LCMaintainLog.h"

#include "platform/FileAttributes.h"
#include "platform/SystemErrorText.h"

#include <ace/Log_Msg.h>
#include <ace/Log_Msg_Backend.h>
#include <ace/Log_Record.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

// The facility's per-thread output stream would only reach threads that ACE
// starts after the opening; a custom back end is process-wide, so lines from
// every thread (Qt's, the C library's, ACE's) end up in the one file.
class LCMaintainLog::Backend final : public ACE_Log_Msg_Backend
{
public:
    explicit Backend(LCMaintainLog& owner) : owner_(owner) {}
    int open(const ACE_TCHAR*) override { return 0; }
    int reset() override { return 0; }
    int close() override { return 0; }
    ssize_t log(ACE_Log_Record& record) override
    {
        const char* text = record.msg_data();
        const size_t len = std::strlen(text);
        owner_.write(text, len);
        return static_cast<ssize_t>(len);
    }

private:
    LCMaintainLog& owner_;
};

LCMaintainLog* LCMaintainLog::instance()
{
    // Never destroyed: a thread may still log while the process ends.
    static LCMaintainLog* const log = new LCMaintainLog;
    return log;
}

LCMaintainLog::LCMaintainLog() : backend_(std::make_unique<Backend>(*this)) {}

LCMaintainLog::~LCMaintainLog()
{
    close();
}

namespace {

u_long priorities(bool details)
{
    return LM_INFO | LM_NOTICE | LM_ERROR | (details ? LM_DEBUG : 0);
}

} // namespace

void LCMaintainLog::open(const std::string& fileName)
{
    {
        std::lock_guard guard(lock_);
        letGoOfHeld();
        if (fd_ >= 0)
            ::close(fd_);
        // Made anew, it is as its folder gives its files: by root in the
        // service user's folder, that user's; in a group-shared folder, the
        // group's to write too.
        fileName_ = fileName;
        notArchived_ = false;
        std::string why;
        fd_ = platform::openToAppend(fileName, 0666, nullptr, &why);
        if (fd_ < 0)
            sayTrouble("cannot be opened: " + (why.empty() ? platform::errnoText(errno) : why) + "; its lines are lost");
        struct stat st {};
        size_ = fd_ >= 0 && ::fstat(fd_, &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
    }
    ACE_Log_Msg* facility = ACE_Log_Msg::instance();
    ACE_Log_Msg::msg_backend(backend_.get());
    facility->clr_flags(ACE_Log_Msg::STDERR | ACE_Log_Msg::LOGGER | ACE_Log_Msg::OSTREAM);
    facility->set_flags(ACE_Log_Msg::CUSTOM);
    facility->priority_mask(priorities(details_), ACE_Log_Msg::PROCESS);
}

void LCMaintainLog::openInFolder(const std::string& folderWithSlash)
{
    if (const char* kb = std::getenv("ORV_MAINTAIN_LOG_LIMIT_KB"); kb && *kb) {
        char* end = nullptr;
        const unsigned long long value = std::strtoull(kb, &end, 10);
        if (*end == '\0' && value > 0 && value < (1ULL << 40))
            setLimit(static_cast<std::size_t>(value) << 10);
    }
    const char* details = std::getenv("ORV_MAINTAIN_LOG_DETAILS");
    setDetails(details && std::strcmp(details, "1") == 0);
    open(folderWithSlash + "maintain.log");
    ACE_DEBUG((LM_INFO, ACE_TEXT(">>\n%C\n"), timeStamp().c_str()));
}

void LCMaintainLog::setLimit(std::size_t bytes)
{
    std::lock_guard guard(lock_);
    limit_ = bytes;
}

void LCMaintainLog::setRetryClock(std::function<Clock::time_point()> clock)
{
    std::lock_guard guard(lock_);
    clock_ = std::move(clock);
}

void LCMaintainLog::setDetails(bool on)
{
    details_ = on;
    if (isOpen())
        ACE_Log_Msg::instance()->priority_mask(priorities(on), ACE_Log_Msg::PROCESS);
}

std::string LCMaintainLog::archiveName(const std::string& fileName)
{
    const std::string extension = ".log";
    if (fileName.size() > extension.size() &&
        fileName.compare(fileName.size() - extension.size(), extension.size(), extension) == 0)
        return fileName.substr(0, fileName.size() - extension.size()) + ".1" + extension;
    return fileName + ".1";
}

void LCMaintainLog::archive()
{
    // A file that could not be moved aside in this run stays as it is.
    if (notArchived_)
        return;
    // The new file takes the full one's group, mode and access list, and
    // its owner where this process may give it (root, so that a run as root
    // leaves a log the service's user can still write); otherwise it is
    // this user's own, as when a member of the group that shares the
    // program folder archives another member's log. It is made under a
    // temporary name: one that cannot take them leaves the full file in
    // place.
    platform::FileAttributes like;
    std::string why;
    int err = platform::readAttributes(fileName_, like, why);
    if (err == 0) {
        if (::geteuid() != 0)
            like.uid = ::geteuid();
        std::string tmp = fileName_ + ".tmp-XXXXXX";
        const int fd = ::mkostemp(tmp.data(), O_APPEND | O_CLOEXEC);
        err = fd >= 0 ? platform::applyAttributes(fd, like, why) : errno;
        if (err == 0 && ::rename(fileName_.c_str(), archiveName(fileName_).c_str()) != 0)
            err = errno;
        if (err == 0) {
            if (::rename(tmp.c_str(), fileName_.c_str()) == 0) {
                ::close(fd_);
                fd_ = fd;
                size_ = 0;
                return;
            }
            err = errno;
            (void)!::rename(archiveName(fileName_).c_str(), fileName_.c_str());
        }
        if (fd >= 0) {
            ::unlink(tmp.c_str());
            ::close(fd);
        }
    }
    // A folder that takes no new file, or a group this user is not in: the
    // file keeps its lines and grows past its limit rather than lose them,
    // and that is said once.
    notArchived_ = true;
    sayTrouble("cannot be moved to " + archiveName(fileName_) + ": " +
               (why.empty() ? platform::errnoText(err) : "the file " + why) +
               "; it keeps its lines and grows past its limit");
}

void LCMaintainLog::close()
{
    if (ACE_Log_Msg::msg_backend() == backend_.get()) {
        ACE_Log_Msg::instance()->clr_flags(ACE_Log_Msg::CUSTOM);
        ACE_Log_Msg::msg_backend(nullptr);
    }
    std::lock_guard guard(lock_);
    letGoOfHeld();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool LCMaintainLog::isOpen() const
{
    std::lock_guard guard(lock_);
    return fd_ >= 0;
}

void LCMaintainLog::write(const char* text, size_t len)
{
    std::lock_guard guard(lock_);
    if (fd_ < 0)
        return;
    if (troubled_) {
        // A line that happens to fit (a short one into the file's last
        // page) is no sign the disk has room again: it waits behind the
        // lines held, and the trouble is over only once they are all in.
        // They are tried at a pace: each try writes them all.
        hold(text, len);
        if (now() >= retryAt_ && !writeHeld())
            retryAt_ = now() + kRetryPace;
        return;
    }
    if (size_ > 0 && size_ + len > limit_)
        archive();
    if (appendWhole(text, len))
        return;
    const int err = errno;
    troubled_ = true;
    retryAt_ = now() + kRetryPace;
    hold(text, len);
    sayTrouble("cannot be written: " + platform::errnoText(err) + "; its lines are held until it can");
}

bool LCMaintainLog::appendWhole(const char* text, size_t len)
{
    // A line goes in whole or not at all: a write cut short (a full disk)
    // is taken back, so the next line does not continue a half one.
    const std::size_t before = size_;
    struct stat st {};
    const off_t start = ::fstat(fd_, &st) == 0 ? st.st_size : -1;
    while (len > 0) {
        const ssize_t n = ::write(fd_, text, len);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            if (start >= 0 && ::ftruncate(fd_, start) == 0)
                size_ = before;
            errno = err;
            return false;
        }
        text += n;
        len -= static_cast<size_t>(n);
        size_ += static_cast<size_t>(n);
    }
    return true;
}

void LCMaintainLog::hold(const char* text, size_t len)
{
    held_.emplace_back(text, len);
    heldBytes_ += len;
    while (heldBytes_ > kHeldLimit && !held_.empty()) {
        heldBytes_ -= held_.front().size();
        held_.pop_front();
        ++lost_;
    }
}

bool LCMaintainLog::writeHeld()
{
    std::string chunk;
    chunk.reserve(heldBytes_ + 128);
    if (lost_ > 0)
        chunk = timeStamp() + " The file could not be written; " + std::to_string(lost_) +
                (lost_ == 1 ? " line was" : " lines were") + " lost here.\n";
    for (const std::string& line : held_)
        chunk += line;
    if (size_ > 0 && size_ + chunk.size() > limit_)
        archive();
    if (fd_ < 0 || !appendWhole(chunk.data(), chunk.size()))
        return false;
    const std::size_t lost = lost_;
    troubled_ = false;
    held_.clear();
    heldBytes_ = 0;
    lost_ = 0;
    sayTrouble("is written again; " +
               (lost == 0 ? std::string("no line was lost")
                          : std::to_string(lost) + (lost == 1 ? " line was" : " lines were") + " lost"));
    return true;
}

void LCMaintainLog::letGoOfHeld()
{
    if (troubled_ && (fd_ < 0 || !writeHeld())) {
        const std::size_t lost = lost_ + held_.size();
        sayTrouble("is closed; " + std::to_string(lost) + (lost == 1 ? " line was" : " lines were") + " lost");
    }
    troubled_ = false;
    held_.clear();
    heldBytes_ = 0;
    lost_ = 0;
}

void LCMaintainLog::sayTrouble(const std::string& what) const
{
    // Nowhere else to say it: on standard error, which the service's
    // journal keeps.
    std::fprintf(stderr, "orv: the maintain log %s %s\n", fileName_.c_str(), what.c_str());
    std::fflush(stderr);
}

std::string LCMaintainLog::timeStamp()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&t, &local);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d-%02d-%04d %02d:%02d:%02d.%03d", local.tm_mday, local.tm_mon + 1,
                  local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(ms));
    return buf;
}
