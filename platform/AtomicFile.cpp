#include "platform/AtomicFile.h"

#include "platform/FileAttributes.h"
#include "platform/FileDescriptor.h"
#include "platform/SystemErrorText.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <linux/fs.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace platform {

namespace {

// A new file under a free name `base` + ".tmp-XXXXXX" (in `tmp`), made as
// the folder makes a new file with `mode` (createInFolder): mkstemp would
// make it 0600, whatever the folder's default access list and the umask.
int makeTemporary(const std::string& base, mode_t mode, std::string& tmp)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 pick{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> letter(0, sizeof kLetters - 2);
    for (int round = 0; round < 100; ++round) {
        tmp = base + ".tmp-";
        for (int i = 0; i < 6; ++i)
            tmp += kLetters[letter(pick)];
        const int fd = createInFolder(tmp, O_RDWR | O_NOFOLLOW, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// The bytes in a new temporary file beside `path`, flushed; its name in
// `tmp`. The file takes `like`'s owner, group, mode and extended attributes
// when given, else what the folder gives a new file made with `mode`.
// Returns 0, or the errno of the failing step with nothing left over;
// `created` tells whether the file could be made at all (else the folder is
// at fault), `why` says what could not be kept when that failed.
// With `exact`, the file is this process's user's and group's with `mode`
// and no access list, whatever the folder gives.
int writeTemporary(const std::string& path, const std::string& bytes, mode_t mode, std::string& tmp,
                   bool* created = nullptr, const FileAttributes* like = nullptr, std::string* why = nullptr,
                   bool exact = false)
{
    tmp = path + ".tmp-XXXXXX";
    FileDescriptor fd(like || exact ? ::mkstemp(tmp.data()) : makeTemporary(path, mode, tmp));
    if (fd.get() < 0)
        return errno;
    if (created)
        *created = true;
    auto fail = [&](int err) {
        ::unlink(tmp.c_str());
        return err;
    };
    if (exact) {
        for (const char* list : {"system.posix_acl_access", "system.posix_acl_default"})
            if (::fremovexattr(fd.get(), list) != 0 && errno != ENODATA && errno != ENOTSUP)
                return fail(errno);
        // A setgid folder gave its group: the file is this process's.
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0)
            return fail(errno);
        if (st.st_gid != ::getegid() && ::fchown(fd.get(), static_cast<uid_t>(-1), ::getegid()) != 0)
            return fail(errno);
        if (::fchmod(fd.get(), mode) != 0)
            return fail(errno);
    }
    if (like) {
        std::string said;
        if (const int err = applyAttributes(fd.get(), *like, said)) {
            if (why)
                *why = said;
            return fail(err);
        }
    }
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
    FileDescriptor dir(::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY));
    if (dir.get() >= 0)
        ::fsync(dir.get());
}

// Whether this process could take away a name of the file `st` in
// `folder` again: in a sticky folder only the file's owner, the folder's
// owner and root may.
bool mayUnlinkIn(const std::string& folder, const struct stat& st)
{
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) != 0)
        return false;
    const uid_t me = ::geteuid();
    return !(dir.st_mode & S_ISVTX) || me == 0 || st.st_uid == me || dir.st_uid == me;
}

// Who owns the file that replaces `st` in `folder`: the old owner, except
// for a member of the group that shares the folder (setgid, the file's
// group) saving another member's group-writable file, which is what the
// folder is set up for; only root may give a file away, so the new one is
// the saver's, with the old group, mode and access list.
uid_t ownerOfReplacement(const std::string& folder, const struct stat& st)
{
    const uid_t me = ::geteuid();
    if (me == 0 || st.st_uid == me || !(st.st_mode & S_IWGRP))
        return st.st_uid;
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) != 0 || !(dir.st_mode & S_ISGID) || dir.st_gid != st.st_gid)
        return st.st_uid;
    return me;
}

// A second name for the existing file under a temporary name beside
// `backup`: a hard link costs no space (the disk may be full), a copy
// serves where links are not allowed, and where a link to another user's
// file could not be removed again after a failure. The copy takes the
// file's owner, group, mode and attributes, or is not made.
int linkOrCopy(const std::string& path, const std::string& backup, std::string& tmp, std::string& why)
{
    tmp = backup + ".tmp-XXXXXX";
    FileDescriptor fd(::mkstemp(tmp.data()));
    if (fd.get() < 0)
        return errno;
    ::unlink(tmp.c_str());
    struct stat file {};
    if (::stat(path.c_str(), &file) == 0 && mayUnlinkIn(folderOf(tmp), file) && ::link(path.c_str(), tmp.c_str()) == 0)
        return 0;
    std::string old;
    FileAttributes like;
    std::string said;
    if (const int err = readAttributes(path, like, said)) {
        why = "the file " + said;
        return err;
    }
    if (!readWholeFile(path, old))
        return errno ? errno : EIO;
    if (const int err = writeTemporary(backup, old, like.mode, tmp, nullptr, &like, &said)) {
        if (!said.empty())
            why = "a copy of the file " + said;
        return err;
    }
    return 0;
}

// Keeps the existing `path` (if any) as `backup`, replacing an older one.
// 0, or the errno with `why` saying what stands in the way.
int keepBackup(const std::string& path, const std::string& backup, std::string& why)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT ? 0 : errno;
    std::string bakTmp;
    if (const int err = linkOrCopy(path, backup, bakTmp, why))
        return err;
    if (::rename(bakTmp.c_str(), backup.c_str()) != 0) {
        const int err = errno;
        ::unlink(bakTmp.c_str());
        // A sticky folder (or one this user may not change) keeps another
        // user's backup from being replaced: name its owner.
        struct stat old {};
        if ((err == EPERM || err == EACCES) && ::lstat(backup.c_str(), &old) == 0 && old.st_uid != ::geteuid())
            why = "the backup belongs to " + ownerText(old.st_uid, old.st_gid) +
                  ", and this user may not replace it in the folder " + folderOf(backup);
        return err;
    }
    return 0;
}

// What saveRefusal checks, with what replaceFile needs of it: the file the
// name stands for (`target`), its stat when it exists, and how a reason
// names it.
struct SaveTarget
{
    std::string target;
    std::string named;
    struct stat st {};
    bool exists = false;
};

SaveResult checkSaveTarget(const std::string& path, SaveTarget& t)
{
    {
        std::string why;
        if (const int err = followLinks(path, t.target, why))
            return {err, why};
    }
    t.named = t.target == path ? std::string("the file") : "the file it links to, " + t.target + ",";
    t.exists = ::stat(t.target.c_str(), &t.st) == 0;
    if (!t.exists && errno != ENOENT) {
        const int err = errno;
        return {err, errnoText(err)};
    }
    if (!t.exists)
        return {};
    const mode_t mode = t.st.st_mode;
    if (!S_ISREG(mode))
        return {S_ISDIR(mode) ? EISDIR : EINVAL, t.named + " is " + fileKindText(mode) + ", not a regular file"};
    // Write protection that nobody may override, root included, or that
    // keeps this process out: replacing the file would defeat it.
    if ((mode & 0222) == 0)
        return {EACCES, t.named + " is write-protected"};
    // Neither flag lets a new file take the name: said before anything
    // is made.
    if (const unsigned fixed = fileFlags(t.target) & (FS_IMMUTABLE_FL | FS_APPEND_FL))
        return {EPERM, t.named + " has the attribute \"" + fileFlagsText(fixed) + "\" (chattr), which lets no save replace it"};
    if (::access(t.target.c_str(), W_OK) != 0) {
        const int err = errno;
        if (err == EROFS)
            return {err, "the folder " + folderOf(t.target) + " is on a read-only file system"};
        return {err, t.named + " is write-protected (" + errnoText(err) + ")"};
    }
    return {};
}

// Every whole-file write of the programs comes here: see saveDocumentFile.
// The backup is `backupPath` when given, else the target and
// `backupSuffix` (none when both are empty).
SaveResult replaceFile(const std::string& path, const std::string& bytes, mode_t newFileMode,
                       const std::string& backupSuffix, const std::string& backupPath, bool exact = false)
{
    SaveTarget t;
    if (SaveResult refused = checkSaveTarget(path, t); !refused.ok())
        return refused;
    const std::string& target = t.target;
    const std::string& named = t.named;
    const std::string folder = folderOf(target);
    const bool exists = t.exists;
    const struct stat& st = t.st;
    FileAttributes like;
    if (exists && !exact) {
        std::string why;
        if (const int err = readAttributes(target, like, why))
            return {err, named + " " + why};
        like.uid = ownerOfReplacement(folder, st);
    }

    std::string tmp;
    bool created = false;
    std::string why;
    if (const int err = writeTemporary(target, bytes, newFileMode, tmp, &created, exists && !exact ? &like : nullptr, &why,
                                         exact)) {
        if (!created)
            return {err, "no new file can be made in the folder " + folder + ": " + errnoText(err)};
        if (!why.empty())
            return {err, named + " " + why};
        return {err, errnoText(err)};
    }
    auto fail = [&](int err, const std::string& reason) {
        ::unlink(tmp.c_str());
        return SaveResult{err, reason};
    };
    const std::string backup = !backupPath.empty() ? backupPath : backupSuffix.empty() ? std::string() : target + backupSuffix;
    if (exists && !backup.empty()) {
        if (const int err = keepBackup(target, backup, why))
            return fail(err, "the backup " + backup + " cannot be made: " + (why.empty() ? errnoText(err) : why));
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        return fail(err, errnoText(err));
    }
    syncFolderOf(target);
    return {};
}

} // namespace

int writeFileAtomically(const std::string& path, const std::string& bytes, mode_t mode)
{
    return replaceFile(path, bytes, mode, {}, {}).error;
}

int writeFileWithExactMode(const std::string& path, const std::string& bytes, mode_t mode)
{
    return replaceFile(path, bytes, mode, {}, {}, true).error;
}

int writeFileKeepingBackup(const std::string& path, const std::string& bytes, mode_t mode, const std::string& backup)
{
    return replaceFile(path, bytes, mode, {}, backup).error;
}

SaveResult saveDocumentFile(const std::string& path, const std::string& bytes, mode_t newFileMode,
                            const std::string& backupSuffix)
{
    return replaceFile(path, bytes, newFileMode, backupSuffix, {});
}

SaveResult saveRefusal(const std::string& path)
{
    SaveTarget t;
    return checkSaveTarget(path, t);
}

namespace {

std::string sizeText(std::size_t bytes)
{
    if (bytes >= (std::size_t(1) << 20) && bytes % (std::size_t(1) << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
}

} // namespace

bool readWholeFile(const std::string& path, std::string& bytes, std::string& why, std::size_t limit)
{
    // Not blocking: a FIFO would otherwise wait in open() for a writer.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) {
        why = errnoText(errno);
        return false;
    }
    bytes.clear();
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        why = errnoText(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        why = "it is a folder";
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        // A device such as /dev/zero never ends; a FIFO may never end.
        errno = EINVAL;
        why = std::string("it is ") + fileKindText(st.st_mode) + ", not a regular file";
        return false;
    }
    const auto tooLarge = [&] {
        bytes.clear();
        errno = EFBIG;
        why = "it is larger than the " + sizeText(limit) + " this program reads";
        return false;
    };
    if (st.st_size > 0 && static_cast<std::uintmax_t>(st.st_size) > limit)
        return tooLarge();
    // A project of many monitors is megabytes: one allocation, not a
    // doubling string copied a score of times.
    if (st.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            why = errnoText(err);
            errno = err;
            return false;
        }
        if (n == 0)
            return true;
        // A file that grows while we read (or a /proc file, whose size is 0)
        // is held to the same limit.
        if (bytes.size() + static_cast<std::size_t>(n) > limit)
            return tooLarge();
        bytes.append(buf, static_cast<size_t>(n));
    }
}

bool readWholeFile(const std::string& path, std::string& bytes, std::size_t limit)
{
    std::string why;
    return readWholeFile(path, bytes, why, limit);
}

} // namespace platform
