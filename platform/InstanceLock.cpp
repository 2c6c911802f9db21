#include "platform/InstanceLock.h"

#include "platform/AtomicFile.h"
#include "platform/FileAttributes.h"
#include "platform/SystemErrorText.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// The process holding a flock on the file or folder `path`, from the
// kernel's list of locks: it names the holder whatever the lock file holds
// (a lock file of another user, left by a run as root, keeps that run's
// id, since the holder may only read it). 0 when none is found.
pid_t flockHolderOf(const std::string& path)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return 0;
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; a waiter's
        // line has "->" after the number.
        std::istringstream fields(line);
        std::string number, kind, mode, access, device;
        long pid = 0;
        if (!(fields >> number >> kind) || kind != "FLOCK" || !(fields >> mode >> access >> pid >> device))
            continue;
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        if (std::sscanf(device.c_str(), "%x:%x:%llu", &major, &minor, &inode) == 3 && pid > 0 &&
            major == ::major(st.st_dev) && minor == ::minor(st.st_dev) && inode == st.st_ino)
            return static_cast<pid_t>(pid);
    }
    return 0;
}

} // namespace

InstanceLock::InstanceLock(std::string path, mode_t mode, bool folderToo)
    : path_(std::move(path)), mode_(mode), folderToo_(folderToo)
{
}

InstanceLock::~InstanceLock()
{
    // Lets go of the locks.
    if (fd_ >= 0)
        ::close(fd_);
    if (folderFd_ >= 0)
        ::close(folderFd_);
}

InstanceLock::Claim InstanceLock::claim()
{
    if (held())
        return Claim::First;
    if (path_.empty())
        return Claim::Unusable;
    if (folderToo_) {
        const auto slash = path_.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path_.substr(0, slash);
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                folderFd_ = fd;
            } else {
                const int error = errno;
                ::close(fd);
                if (error == EWOULDBLOCK)
                    return Claim::Running;
            }
        }
    }
    const Claim file = claimFile();
    if (file == Claim::Running && folderFd_ >= 0) {
        ::close(folderFd_);
        folderFd_ = -1;
    }
    // The folder's lock alone keeps a second orv out (the file may not be
    // makeable by this user); it names no holder then.
    if (file == Claim::Unusable && folderFd_ >= 0)
        return Claim::First;
    return file;
}

InstanceLock::Claim InstanceLock::claimFile()
{
    bool writable = true;
    // Made as the folder gives its files: by root in the service user's
    // folder, that user's; by a member in a group-shared folder, the
    // group's. The service can then write its process id into it.
    why_.clear();
    int fd = platform::createInFolder(path_, O_RDWR | O_NOFOLLOW, mode_);
    // What is there and no regular file (a FIFO) is refused, saying so.
    if (fd < 0 && errno == EEXIST)
        fd = platform::openRegular(path_, O_RDWR | O_NOFOLLOW, &why_);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        writable = false;
        why_ = path_ + " cannot be written: " + platform::errnoText(errno);
        fd = platform::openRegular(path_, O_RDONLY | O_NOFOLLOW, &why_);
    }
    if (fd < 0) {
        const int err = errno;
        // A link is never followed; whose it is and where it leads is said
        // as for any file the programs write.
        struct stat st {};
        std::string target;
        if (err == ELOOP && ::lstat(path_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            if (platform::followLinks(path_, target, why_) == 0)
                why_ = "the link " + path_ + " (to " + target + ") is not followed";
        } else if (why_.empty() || (err != EINVAL && err != EISDIR)) {
            why_ = path_ + ": " + platform::errnoText(err);
        }
        return Claim::Unusable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return errno == EWOULDBLOCK ? Claim::Running : Claim::Unusable;
    }
    fd_ = fd;
    if (writable) {
        const std::string pid = std::to_string(::getpid()) + "\n";
        idWritten_ = ::ftruncate(fd_, 0) == 0 && ::pwrite(fd_, pid.data(), pid.size(), 0) == static_cast<ssize_t>(pid.size());
        if (!idWritten_) {
            why_ = path_ + " cannot be written: " + platform::errnoText(errno);
            (void)!::ftruncate(fd_, 0);  // better no id than a wrong one
        }
    }
    return Claim::First;
}

pid_t InstanceLock::holder() const
{
    if (const pid_t locking = flockHolderOf(path_); locking > 0 && locking != ::getpid())
        return locking;
    if (folderToo_) {
        const auto slash = path_.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path_.substr(0, slash);
        if (const pid_t locking = flockHolderOf(folder); locking > 0 && locking != ::getpid())
            return locking;
    }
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
