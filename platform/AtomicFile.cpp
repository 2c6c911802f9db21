#include "platform/AtomicFile.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

class Fd
{
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { if (fd_ >= 0) ::close(fd_); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() { int f = fd_; fd_ = -1; return f; }
private:
    int fd_;
};

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The bytes in a new temporary file beside `path`, flushed; its name in
// `tmp`. Returns 0, or the errno of the failing step with nothing left over.
int writeTemporary(const std::string& path, const std::string& bytes, mode_t mode, std::string& tmp)
{
    tmp = path + ".tmp-XXXXXX";
    Fd fd(::mkstemp(tmp.data()));
    if (fd.get() < 0)
        return errno;
    auto fail = [&](int err) {
        ::unlink(tmp.c_str());
        return err;
    };
    if (::fchmod(fd.get(), mode) != 0)
        return fail(errno);
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd.get(), p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (::fsync(fd.get()) != 0)
        return fail(errno);
    if (::close(fd.release()) != 0)
        return fail(errno);
    return 0;
}

// The rename is durable only once the folder entry is on disk.
void syncFolderOf(const std::string& path)
{
    Fd dir(::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY));
    if (dir.get() >= 0)
        ::fsync(dir.get());
}

// A second name for the existing file under a temporary name beside
// `backup`: a hard link costs no space (the disk may be full), a copy
// serves where links are not allowed.
int linkOrCopy(const std::string& path, const std::string& backup, std::string& tmp)
{
    tmp = backup + ".tmp-XXXXXX";
    Fd fd(::mkstemp(tmp.data()));
    if (fd.get() < 0)
        return errno;
    ::unlink(tmp.c_str());
    if (::link(path.c_str(), tmp.c_str()) == 0)
        return 0;
    std::string old;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !readWholeFile(path, old))
        return errno ? errno : EIO;
    return writeTemporary(backup, old, st.st_mode & 07777, tmp);
}

} // namespace

int writeFileAtomically(const std::string& path, const std::string& bytes, mode_t mode)
{
    std::string tmp;
    if (const int err = writeTemporary(path, bytes, mode, tmp))
        return err;
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        return err;
    }
    syncFolderOf(path);
    return 0;
}

int writeFileKeepingBackup(const std::string& path, const std::string& bytes, mode_t mode, const std::string& backup)
{
    std::string tmp;
    if (const int err = writeTemporary(path, bytes, mode, tmp))
        return err;
    auto fail = [&](int err) {
        ::unlink(tmp.c_str());
        return err;
    };
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        std::string bakTmp;
        if (const int err = linkOrCopy(path, backup, bakTmp))
            return fail(err);
        if (::rename(bakTmp.c_str(), backup.c_str()) != 0) {
            const int err = errno;
            ::unlink(bakTmp.c_str());
            return fail(err);
        }
    } else if (errno != ENOENT) {
        return fail(errno);
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0)
        return fail(errno);
    syncFolderOf(path);
    return 0;
}

bool readWholeFile(const std::string& path, std::string& bytes)
{
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return false;
    bytes.clear();
    // A project of many monitors is megabytes: one allocation, not a
    // doubling string copied a score of times.
    struct stat st{};
    if (::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        bytes.append(buf, static_cast<size_t>(n));
    }
}

} // namespace platform
