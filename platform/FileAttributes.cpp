#include "platform/FileAttributes.h"

#include "platform/SystemErrorText.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace platform {

namespace {

bool isAccessList(const std::string& name)
{
    return name.rfind("system.posix_acl_", 0) == 0;
}

// The names of `path`'s extended attributes; empty where the file system
// keeps none.
int listAttributeNames(const std::string& path, std::vector<std::string>& names)
{
    names.clear();
    for (int round = 0; round < 4; ++round) {
        const ssize_t size = ::listxattr(path.c_str(), nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP ? 0 : errno;
        std::string list(static_cast<std::size_t>(size), '\0');
        const ssize_t got = size > 0 ? ::listxattr(path.c_str(), list.data(), list.size()) : 0;
        if (got < 0) {
            if (errno == ERANGE)
                continue;  // an attribute was added meanwhile
            return errno;
        }
        list.resize(static_cast<std::size_t>(got));
        for (std::size_t at = 0; at < list.size();) {
            const std::size_t end = list.find('\0', at);
            const std::size_t stop = end == std::string::npos ? list.size() : end;
            if (stop > at)
                names.push_back(list.substr(at, stop - at));
            at = stop + 1;
        }
        return 0;
    }
    return ERANGE;
}

} // namespace

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

namespace {

std::string userName(uid_t uid)
{
    const passwd* user = ::getpwuid(uid);
    return user ? std::string(user->pw_name) : std::to_string(uid);
}

} // namespace

std::string ownerText(uid_t uid, gid_t gid)
{
    const group* grp = ::getgrgid(gid);
    return "user " + userName(uid) + " and group " + (grp ? std::string(grp->gr_name) : std::to_string(gid));
}

int followLinks(const std::string& path, std::string& target, std::string& why)
{
    target = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat link {};
        if (::lstat(target.c_str(), &link) != 0) {
            if (errno == ENOENT)
                return 0;
            const int err = errno;
            why = "the link " + path + " cannot be followed: " + errnoText(err);
            return err;
        }
        if (!S_ISLNK(link.st_mode))
            return 0;
        std::string text(PATH_MAX, '\0');
        const ssize_t n = ::readlink(target.c_str(), text.data(), text.size());
        if (n < 0) {
            const int err = errno;
            why = "the link " + path + " cannot be followed: " + errnoText(err);
            return err;
        }
        text.resize(static_cast<std::size_t>(n));
        const std::string next = !text.empty() && text[0] == '/' ? text : folderOf(target) + "/" + text;
        // Root writing through a link another user made would write
        // wherever that user points it (root's own files included): it
        // follows such a link only to that user's own file, or to a file
        // not made yet in that user's own folder.
        if (::geteuid() == 0 && link.st_uid != 0) {
            struct stat to {};
            uid_t owner = link.st_uid;
            if (::lstat(next.c_str(), &to) == 0 || ::stat(folderOf(next).c_str(), &to) == 0)
                owner = to.st_uid;
            if (owner != link.st_uid) {
                why = "the link " + target + " belongs to user " + userName(link.st_uid) + " and names " + next +
                      ", which belongs to user " + userName(owner) + ": root does not write through it";
                return EPERM;
            }
        } else if (::geteuid() != 0 && link.st_uid != ::geteuid() && link.st_uid != 0) {
            // In a folder others may write, one of them points this
            // process's writes at its own files (a secret of its user's
            // outside the folder): a link is followed only where its
            // owner is this user, the folder's or root.
            struct stat dir {};
            const std::string folder = folderOf(target);
            if (::stat(folder.c_str(), &dir) != 0 ||
                (link.st_uid != dir.st_uid && (dir.st_mode & (S_IWGRP | S_IWOTH)))) {
                why = "the link " + target + " belongs to user " + userName(link.st_uid) +
                      ", in the folder " + folder + " that others may write: it is not followed";
                return EPERM;
            }
        }
        target = next;
    }
    why = "the link " + path + " cannot be followed: " + errnoText(ELOOP);
    return ELOOP;
}

namespace {

int mayMakeFileIn(const struct stat& dir, const std::string& folder, uid_t uid, std::string& why)
{
    if (dir.st_uid == uid || (dir.st_mode & S_IWOTH))
        return 0;
    if (const passwd* user = ::getpwuid(uid); user && (dir.st_mode & S_IWGRP)) {
        std::vector<gid_t> groups(64);
        int count = static_cast<int>(groups.size());
        if (::getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0 && count > 0) {
            groups.resize(static_cast<std::size_t>(count));
            ::getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count);
        }
        groups.resize(static_cast<std::size_t>(std::max(count, 0)));
        if (std::find(groups.begin(), groups.end(), dir.st_gid) != groups.end())
            return 0;
    }
    why = "the folder " + folder + " belongs to " + ownerText(dir.st_uid, dir.st_gid) + ", which user " +
          userName(uid) + " may not write: root makes no file of that user's there";
    return EPERM;
}

} // namespace

int mayMakeFileFor(const std::string& folder, uid_t uid, std::string& why)
{
    if (::geteuid() != 0 || uid == 0)
        return 0;
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) != 0) {
        const int err = errno;
        why = "the folder " + folder + " cannot be looked at: " + errnoText(err);
        return err;
    }
    return mayMakeFileIn(dir, folder, uid, why);
}

int mayMakeFileFor(int folderFd, const std::string& folder, uid_t uid, std::string& why)
{
    if (::geteuid() != 0 || uid == 0)
        return 0;
    struct stat dir {};
    if (::fstat(folderFd, &dir) != 0) {
        const int err = errno;
        why = "the folder " + folder + " cannot be looked at: " + errnoText(err);
        return err;
    }
    return mayMakeFileIn(dir, folder, uid, why);
}

int readAttributes(const std::string& path, FileAttributes& out, std::string& why)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        const int err = errno;
        why = "cannot be looked at: " + errnoText(err);
        return err;
    }
    out.uid = st.st_uid;
    out.gid = st.st_gid;
    out.mode = st.st_mode & 07777;
    out.xattrs.clear();
    std::vector<std::string> names;
    if (const int err = listAttributeNames(path, names)) {
        why = "has extended attributes that cannot be read: " + errnoText(err);
        return err;
    }
    out.flags = S_ISREG(st.st_mode) ? fileFlags(path) : 0;
    for (const std::string& name : names) {
        std::string value;
        ssize_t got = -1;
        for (int round = 0; round < 4; ++round) {
            const ssize_t size = ::getxattr(path.c_str(), name.c_str(), nullptr, 0);
            if (size < 0)
                break;
            value.assign(static_cast<std::size_t>(size), '\0');
            got = size > 0 ? ::getxattr(path.c_str(), name.c_str(), value.data(), value.size()) : 0;
            if (got >= 0 || errno != ERANGE)
                break;
        }
        if (got < 0) {
            const int err = errno;
            if (err == ENODATA)
                continue;  // taken away meanwhile
            // The access list decides who may use the file: it must come
            // along. Another attribute this user may not read cannot.
            if (isAccessList(name)) {
                why = "has an access list (ACL) that cannot be read: " + errnoText(err);
                return err;
            }
            continue;
        }
        value.resize(static_cast<std::size_t>(got));
        out.xattrs.emplace_back(name, std::move(value));
    }
    return 0;
}

int applyAttributes(int fd, const FileAttributes& a, std::string& why)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        why = "cannot be looked at: " + errnoText(err);
        return err;
    }
    // The owner only root may give; the group also its members. A file
    // that would change hands is refused: its owner would lose it, or its
    // group's members would.
    if ((st.st_uid != a.uid || st.st_gid != a.gid) && ::fchown(fd, a.uid, a.gid) != 0) {
        const int err = errno;
        why = "belongs to " + ownerText(a.uid, a.gid) + ", which a file saved by this user cannot keep";
        return err;
    }
    // An access list the new file took from its folder's default one goes
    // where the old file had none: else the save would let in whom the
    // folder names, who could not read the old file.
    for (const char* list : {"system.posix_acl_access", "system.posix_acl_default"}) {
        const bool kept = std::any_of(a.xattrs.begin(), a.xattrs.end(), [&](const auto& x) { return x.first == list; });
        if (kept || ::fremovexattr(fd, list) == 0 || errno == ENODATA || errno == ENOTSUP)
            continue;
        const int err = errno;
        why = "has no access list (ACL), and the new file cannot be rid of the one its folder gives: " + errnoText(err);
        return err;
    }
    // After the owner: a change of owner clears the set-id bits.
    if (::fchmod(fd, a.mode) != 0) {
        const int err = errno;
        why = "has a mode the new file cannot take: " + errnoText(err);
        return err;
    }
    for (const auto& [name, value] : a.xattrs) {
        if (::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) == 0)
            continue;
        const int err = errno;
        if (isAccessList(name)) {
            why = "has an access list (ACL) that the new file cannot take: " + errnoText(err);
            return err;
        }
        // A security label or a trusted attribute only root may set:
        // left out, as a copy by hand would leave it.
    }
    // The flags last, while nothing is written to the file yet ("C" and
    // "c" take only on an empty file).
    if (const unsigned want = a.flags & keptFileFlags()) {
        int flags = 0;
        int err = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 ? 0 : errno;
        if (err == 0 && (static_cast<unsigned>(flags) & keptFileFlags()) != want) {
            flags = static_cast<int>((static_cast<unsigned>(flags) & ~keptFileFlags()) | want);
            if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0)
                err = errno;
        }
        if (err != 0) {
            why = "has the attributes \"" + fileFlagsText(want) +
                  "\" (chattr), which the new file cannot take: " + errnoText(err);
            return err;
        }
    }
    return 0;
}

unsigned fileFlags(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    int flags = 0;
    const bool read = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (fd >= 0)
        ::close(fd);
    return read ? static_cast<unsigned>(flags) : 0;
}

unsigned keptFileFlags()
{
    return FS_SECRM_FL | FS_UNRM_FL | FS_COMPR_FL | FS_SYNC_FL | FS_NODUMP_FL | FS_NOATIME_FL | FS_NOTAIL_FL |
           FS_DIRSYNC_FL | FS_TOPDIR_FL | FS_NOCOW_FL | FS_NOCOMP_FL | FS_PROJINHERIT_FL | FS_JOURNAL_DATA_FL;
}

std::string fileFlagsText(unsigned flags)
{
    // In lsattr's order.
    static const std::pair<unsigned, char> letters[] = {
        {FS_SECRM_FL, 's'},     {FS_UNRM_FL, 'u'},   {FS_SYNC_FL, 'S'},         {FS_DIRSYNC_FL, 'D'},
        {FS_IMMUTABLE_FL, 'i'}, {FS_APPEND_FL, 'a'}, {FS_NODUMP_FL, 'd'},       {FS_NOATIME_FL, 'A'},
        {FS_COMPR_FL, 'c'},     {FS_NOCOW_FL, 'C'},  {FS_JOURNAL_DATA_FL, 'j'}, {FS_NOTAIL_FL, 't'},
        {FS_TOPDIR_FL, 'T'},    {FS_NOCOMP_FL, 'm'}, {FS_PROJINHERIT_FL, 'P'}};
    std::string text;
    for (const auto& [flag, letter] : letters)
        if (flags & flag)
            text += letter;
    return text;
}

namespace {

void giveOwnerOf(int fd, const struct stat& dir)
{
    if (::geteuid() != 0)
        return;
    // A folder everybody may write (a /tmp) has no one owner to give it to.
    if (dir.st_uid == 0 || (dir.st_mode & S_IWOTH))
        return;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || (st.st_uid == dir.st_uid && st.st_gid == dir.st_gid))
        return;
    if (::fchown(fd, dir.st_uid, dir.st_gid) == 0)
        (void)!::fchmod(fd, st.st_mode & 07777);
}

} // namespace

void giveFolderOwner(int fd, const std::string& folder)
{
    struct stat dir {};
    if (::geteuid() == 0 && ::stat(folder.c_str(), &dir) == 0)
        giveOwnerOf(fd, dir);
}

namespace {

constexpr char kDefaultAccessList[] = "system.posix_acl_default";
constexpr char kAccessList[] = "system.posix_acl_access";

std::string withoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

mode_t createModeIn(const std::string& folder, mode_t mode)
{
    if (::getxattr(folder.c_str(), kDefaultAccessList, nullptr, 0) > 0)
        return mode | ((mode & 0700) >> 3);
    return mode;
}

namespace {

void takeDefaultsOf(int fd, const struct stat& dir)
{
    giveOwnerOf(fd, dir);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return;
    // A group-shared folder: its members' files are the group's to use,
    // whatever the umask of the member's process (a service's is 022).
    if (!(dir.st_mode & S_ISGID) || !(dir.st_mode & S_IWGRP) || st.st_gid != dir.st_gid)
        return;
    // An access list from the folder's default one says who may: the
    // group's bits are its mask then.
    if (::fgetxattr(fd, kAccessList, nullptr, 0) > 0)
        return;
    const mode_t mode = st.st_mode & 07777;
    const mode_t shared = mode | ((mode & 0700) >> 3);
    if (shared != mode)
        (void)!::fchmod(fd, shared);
}

} // namespace

void takeFolderDefaults(int fd, const std::string& folder)
{
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) == 0)
        takeDefaultsOf(fd, dir);
}

int createInFolder(const std::string& path, int flags, mode_t mode)
{
    const std::string folder = folderOf(path);
    const int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL | O_CLOEXEC, createModeIn(folder, mode));
    if (fd >= 0)
        takeFolderDefaults(fd, folder);
    return fd;
}

int createInFolderAt(int folderFd, const std::string& name, int flags, mode_t mode)
{
    struct stat dir {};
    if (::fstat(folderFd, &dir) != 0)
        return -1;
    if (::fgetxattr(folderFd, kDefaultAccessList, nullptr, 0) > 0)
        mode |= (mode & 0700) >> 3;
    const int fd = ::openat(folderFd, name.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0)
        takeDefaultsOf(fd, dir);
    return fd;
}

int makeFolder(const std::string& named, mode_t mode)
{
    const std::string path = withoutTrailingSlash(named);
    const std::string folder = folderOf(path);
    if (::mkdir(path.c_str(), createModeIn(folder, mode)) != 0)
        return errno;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
        takeFolderDefaults(fd, folder);
        ::close(fd);
    }
    return 0;
}

int makeFolders(const std::string& named, mode_t mode)
{
    const std::string path = withoutTrailingSlash(named);
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    if (errno != ENOENT)
        return errno;
    const std::string parent = folderOf(path);
    if (parent != path && parent != "." && parent != "/")
        if (const int err = makeFolders(parent, mode))
            return err;
    const int err = makeFolder(path, mode);
    return err == EEXIST ? 0 : err;
}

namespace {

// Takes away what a folder gave the new file or folder on `fd` beyond its
// owner: the access lists and every bit but the owner's.
int keepPrivate(int fd, mode_t mode, bool folder)
{
    if (::fremovexattr(fd, kAccessList) != 0 && errno != ENODATA && errno != ENOTSUP)
        return errno;
    if (folder && ::fremovexattr(fd, kDefaultAccessList) != 0 && errno != ENODATA && errno != ENOTSUP)
        return errno;
    if (::fchmod(fd, mode & 0700) != 0)
        return errno;
    return 0;
}

int privateOrGone(int fd, const std::string& path, mode_t mode, bool folder)
{
    if (fd < 0)
        return -1;
    if (const int err = keepPrivate(fd, mode, folder)) {
        folder ? ::rmdir(path.c_str()) : ::unlink(path.c_str());
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

} // namespace

int createPrivate(const std::string& path, int flags, mode_t mode)
{
    const int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 0700);
    return privateOrGone(fd, path, mode, false);
}

int createPrivateTemporary(std::string& pattern)
{
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    return privateOrGone(fd, pattern, 0600, false);
}

namespace {

int privateFolder(const std::string& path)
{
    const int opened = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (opened < 0) {
        const int err = errno;
        ::rmdir(path.c_str());
        return err;
    }
    const int fd = privateOrGone(opened, path, 0700, true);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

} // namespace

int makePrivateFolder(const std::string& named)
{
    const std::string path = withoutTrailingSlash(named);
    if (::mkdir(path.c_str(), 0700) != 0)
        return errno;
    return privateFolder(path);
}

int makePrivateTemporaryFolder(std::string& pattern)
{
    if (!::mkdtemp(pattern.data()))
        return errno;
    return privateFolder(pattern);
}

const char* fileKindText(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "a FIFO (named pipe)";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISDIR(mode))
        return "a folder";
    return "a file of another kind";
}

namespace {

// Refuses what is not a regular file, with `why` saying what it is.
int refuseOtherKind(const std::string& path, mode_t mode, std::string* why)
{
    if (why)
        *why = path + " is " + fileKindText(mode) + ", not a regular file";
    return S_ISDIR(mode) ? EISDIR : EINVAL;
}

} // namespace

int openRegular(const std::string& path, int flags, std::string* why, bool devices)
{
    // Not blocking: opening a FIFO to write waits for a reader, for good.
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        struct stat st {};
        // A FIFO without a reader: ENXIO; a socket: ENXIO as well.
        if (err == ENXIO && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode)) {
            errno = refuseOtherKind(path, st.st_mode, why);
            return -1;
        }
        errno = err;
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || (devices && S_ISCHR(st.st_mode)))) {
        const int err = errno;
        const bool looked = ::fstat(fd, &st) == 0;
        ::close(fd);
        errno = looked ? refuseOtherKind(path, st.st_mode, why) : err;
        return -1;
    }
    if (!(flags & O_NONBLOCK)) {
        const int kept = ::fcntl(fd, F_GETFL);
        if (kept < 0 || ::fcntl(fd, F_SETFL, kept & ~O_NONBLOCK) != 0) {
            const int err = errno;
            ::close(fd);
            errno = err;
            return -1;
        }
    }
    return fd;
}

int openToAppend(const std::string& named, mode_t mode, const FileAttributes* like, std::string* why, bool devices)
{
    std::string path;
    {
        std::string said;
        if (const int err = followLinks(named, path, said)) {
            if (why)
                *why = said;
            errno = err;
            return -1;
        }
    }
    const int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW;
    for (int round = 0; round < 3; ++round) {
        const int made = like ? ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0600)
                              : createInFolder(path, flags, mode);
        if (made >= 0) {
            if (!like)
                return made;
            std::string said;
            if (const int err = applyAttributes(made, *like, said)) {
                ::unlink(path.c_str());
                ::close(made);
                if (why)
                    *why = said;
                errno = err;
                return -1;
            }
            return made;
        }
        if (errno != EEXIST)
            return -1;
        const int fd = openRegular(path, flags, why, devices);
        if (fd >= 0 || errno != ENOENT)
            return fd;
        // Removed between the two opens, or a link to nothing: once more.
    }
    // A name that comes and goes under our hands each time: opened if it is
    // there now, never made here past the rule above.
    return openRegular(path, flags, why, devices);
}

} // namespace platform
