#include "platform/InstanceLock.h"

#include "platform/AtomicFile.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

InstanceLock::InstanceLock(std::string path, mode_t mode) : path_(std::move(path)), mode_(mode) {}

InstanceLock::~InstanceLock()
{
    if (fd_ >= 0)
        ::close(fd_);  // lets go of the lock
}

InstanceLock::Claim InstanceLock::claim()
{
    if (fd_ >= 0)
        return Claim::First;
    if (path_.empty())
        return Claim::Unusable;
    bool writable = true;
    int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, mode_);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        writable = false;
        fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    }
    if (fd < 0)
        return Claim::Unusable;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return errno == EWOULDBLOCK ? Claim::Running : Claim::Unusable;
    }
    fd_ = fd;
    if (writable) {
        const std::string pid = std::to_string(::getpid()) + "\n";
        if (::ftruncate(fd_, 0) != 0 || ::pwrite(fd_, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size()))
            (void)!::ftruncate(fd_, 0);  // better no id than a wrong one
    }
    return Claim::First;
}

pid_t InstanceLock::holder() const
{
    std::string text;
    if (!platform::readWholeFile(path_, text, 64))
        return 0;
    pid_t pid = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), pid);
    if (r.ec != std::errc() || pid <= 0)
        return 0;
    // A holder that could not write left an earlier holder's id behind.
    return ::kill(pid, 0) == 0 || errno == EPERM ? pid : 0;
}
