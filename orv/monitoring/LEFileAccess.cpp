/*
 * Serves a check's file operations in one of two ways: UNC paths go through libsmbclient on the
 * check's share connection, and other paths through POSIX calls. Every operation returns 0 or an
 * errno code. Each operation clears errno first, so that lastError can report EIO when a failing
 * call leaves errno unset. SMB work runs inside onShare under the library-wide lock; an SMB reader
 * takes that lock again for each read and on close. The stop flag is tested by Reader::read before
 * each block and by list between entries.
 */
#include "monitoring/LEFileAccess.h"

#include "monitoring/LCRemoteResource.h"

#include <libsmbclient.h>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Owns the descriptor and closes it when destroyed; the size is the one fstat reported at open.
class LocalReader : public LEFileAccess::Reader
{
public:
    LocalReader(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    ~LocalReader() override { ::close(fd_); }

    long read_block(char* buffer, std::size_t size) override
    {
        // A signal interrupting the read retries it instead of ending the check early; any other
        // failure keeps errno in error_ for error().
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, size);
            if (n >= 0)
                return static_cast<long>(n);
            if (errno != EINTR) {
                error_ = errno;
                return -1;
            }
        }
    }
    std::uint64_t size() const override { return size_; }

private:
    int fd_;
    std::uint64_t size_;
};

using SmbGuard = std::lock_guard<std::mutex>;

// Holds an open SMB file on the share connection's context, which it does not own; every library
// call, closing included, takes the library lock.
class SmbReader : public LEFileAccess::Reader
{
public:
    SmbReader(SMBCCTX* context, SMBCFILE* file, std::uint64_t size) : context_(context), file_(file), size_(size) {}
    ~SmbReader() override
    {
        SmbGuard guard(LCRemoteResource::library_lock());
        smbc_getFunctionClose(context_)(context_, file_);
    }

    long read_block(char* buffer, std::size_t size) override
    {
        SmbGuard guard(LCRemoteResource::library_lock());
        // Cleared so that a failed read which sets no errno reports EIO, not a stale code.
        errno = 0;
        const ssize_t n = smbc_getFunctionRead(context_)(context_, file_, buffer, size);
        if (n < 0) {
            error_ = errno != 0 ? errno : EIO;
            return -1;
        }
        return static_cast<long>(n);
    }
    std::uint64_t size() const override { return size_; }

private:
    SMBCCTX* context_;
    SMBCFILE* file_;
    std::uint64_t size_;
};

// Relies on the caller clearing errno before the failing call: a failure that leaves errno at 0
// becomes EIO, so it is never mistaken for success.
int lastError()
{
    return errno != 0 ? errno : EIO;
}

// Runs `operation(context, url)` for a UNC path on the check's share
// connection, under the library's lock (libsmbclient is not thread-safe);
// returns its result, or the errno code of a missing connection or a path
// that gives no URL.
template <class Operation>
int onShare(LCRemoteResource* remote, const std::string& path, Operation operation)
{
    if (remote == nullptr)
        return ENOTCONN;
    std::string url;
    // A path that gives no URL returns url_of's own code, and no library call is made.
    if (const int code = remote->url_of(path, url))
        return code;
    SMBCCTX* context = remote->context();
    SmbGuard guard(LCRemoteResource::library_lock());
    return operation(context, url);
}

} // namespace

long LEFileAccess::Reader::read(char* buffer, std::size_t size)
{
    // A set stop flag ends the read before any byte is fetched, so a stopped check ends at its
    // next block with ECANCELED.
    if (stop_ != nullptr && stop_->load(std::memory_order_relaxed)) {
        error_ = ECANCELED;
        return -1;
    }
    return read_block(buffer, size);
}

LEFileAccess::LEFileAccess(LCRemoteResource* remote, const std::atomic<bool>* stop) : remote_(remote), stop_(stop) {}

int LEFileAccess::stat(const std::string& path, Info& info)
{
    struct stat st {};
    errno = 0;
    if (is_unc(path)) {
        const int code = onShare(remote_, path, [&](SMBCCTX* context, const std::string& url) {
            return smbc_getFunctionStat(context)(context, url.c_str(), &st) != 0 ? lastError() : 0;
        });
        if (code != 0)
            return code;
    } else if (::stat(path.c_str(), &st) != 0) {
        return lastError();
    }
    // Only reached on success; on any error `info` is left as the caller passed it.
    info.directory = S_ISDIR(st.st_mode);
    info.size = static_cast<std::uint64_t>(st.st_size);
    return 0;
}

int LEFileAccess::open(const std::string& path, std::unique_ptr<Reader>& reader)
{
    // A reader held before goes first: it takes the library lock to close.
    reader.reset();
    errno = 0;
    if (is_unc(path)) {
        return onShare(remote_, path, [&](SMBCCTX* context, const std::string& url) {
            SMBCFILE* file = smbc_getFunctionOpen(context)(context, url.c_str(), O_RDONLY, 0);
            if (file == nullptr)
                return lastError();
            struct stat st {};
            int code = 0;
            if (smbc_getFunctionFstat(context)(context, file, &st) != 0)
                code = lastError();
            else if (S_ISDIR(st.st_mode))
                code = EISDIR;
            // The file is closed before a fstat failure or a folder is returned, so no SMB handle
            // is left open without a reader.
            if (code != 0) {
                smbc_getFunctionClose(context)(context, file);
                return code;
            }
            // Made here, under the lock; the reader takes it again for each call.
            reader = std::make_unique<SmbReader>(context, file, static_cast<std::uint64_t>(st.st_size));
            // The reader shares the check's stop flag, so Reader::read can cancel it.
            reader->stop_ = stop_;
            return 0;
        });
    }
    // Not blocking while it opens: a pipe without a writer would hold the
    // check for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd == -1)
        return lastError();
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int code = lastError();
        ::close(fd);
        return code;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    reader = std::make_unique<LocalReader>(fd, static_cast<std::uint64_t>(st.st_size));
    reader->stop_ = stop_;
    return 0;
}

int LEFileAccess::list(const std::string& path, std::vector<Entry>& entries)
{
    entries.clear();
    errno = 0;
    if (is_unc(path)) {
        return onShare(remote_, path, [&](SMBCCTX* context, const std::string& url) {
            SMBCFILE* dir = smbc_getFunctionOpendir(context)(context, url.c_str());
            if (dir == nullptr)
                return lastError();
            while (const smbc_dirent* e = smbc_getFunctionReaddir(context)(context, dir)) {
                // On cancel the folder is closed first; entries gathered before the stop stay in
                // `entries`.
                if (stopped()) {
                    smbc_getFunctionClosedir(context)(context, dir);
                    return ECANCELED;
                }
                const std::string name(e->name);
                if (name == "." || name == "..")
                    continue;
                entries.push_back({name, e->smbc_type == SMBC_DIR});
            }
            smbc_getFunctionClosedir(context)(context, dir);
            return 0;
        });
    }
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr)
        return lastError();
    while (const dirent* e = ::readdir(dir)) {
        if (stopped()) {
            ::closedir(dir);
            return ECANCELED;
        }
        const std::string name(e->d_name);
        if (name == "." || name == "..")
            continue;
        bool directory = e->d_type == DT_DIR;
        // Some file systems give no type in the entry, so it is stat'ed without following links; a
        // failed stat counts as not a folder.
        if (e->d_type == DT_UNKNOWN) {
            struct stat st {};
            directory = ::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        entries.push_back({name, directory});
    }
    ::closedir(dir);
    return 0;
}

int LEFileAccess::space(const std::string& path, Space& space)
{
    struct statvfs vfs {};
    errno = 0;
    if (is_unc(path)) {
        const int code = onShare(remote_, path, [&](SMBCCTX* context, std::string url) {
            return smbc_getFunctionStatVFS(context)(context, url.data(), &vfs) != 0 ? lastError() : 0;
        });
        if (code != 0)
            return code;
    } else if (::statvfs(path.c_str(), &vfs) != 0) {
        return lastError();
    }
    // f_frsize is the unit of f_blocks, with f_bsize used when it is 0; for example 1000 blocks of
    // 4096 bytes give a total of 4096000.
    const std::uint64_t unit = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
    space.total = static_cast<std::uint64_t>(vfs.f_blocks) * unit;
    space.free = static_cast<std::uint64_t>(vfs.f_bfree) * unit;
    return 0;
}
