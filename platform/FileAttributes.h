// What a file carries besides its bytes: owner, group, mode, its access
// list (ACL) and its other extended attributes. A file the programs make in
// the place of another (a save, a log begun anew after its archive, a
// backup copy) takes them over, so that whoever could use the old file can
// use the new one, and nobody more; where that cannot be done the write is
// refused. Any thread; no state.
#pragma once

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace platform {

struct FileAttributes
{
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0;  // permission bits with set-id and sticky bits
    std::vector<std::pair<std::string, std::string>> xattrs;
    // The file system's flags of the file (those lsattr shows, chattr sets;
    // FS_IOC_GETFLAGS), 0 where the file system keeps none.
    unsigned flags = 0;
};

// The flags a file made in the place of another takes over from it: those
// its owner may set (chattr's "s", "u", "c", "S", "d", "A", "t", "D", "T",
// "C", "m", "P") and "j", which needs root. "i" and "a" forbid the
// replace itself; the rest the file system keeps for itself.
unsigned keptFileFlags();

// The flags of the regular file `path` (FS_IOC_GETFLAGS), 0 where they
// cannot be read (no file system flags, a file this process may not open
// for reading).
unsigned fileFlags(const std::string& path);

// The chattr letters of `flags` ("dA").
std::string fileFlagsText(unsigned flags);

// Whether root may make a file for the user `uid` (one that user's) in
// `folder`: only where that user could make it too (its owner, a group of
// that user's may write, everybody may), else EPERM with `why`; anything
// goes for any other process. Else a user could name a folder of root's
// (a link, an option) and have root fill it with files of that user's.
int mayMakeFileFor(const std::string& folder, uid_t uid, std::string& why);
// The same for the folder open on `folderFd` (named `folder` in `why`): the
// folder itself, wherever the links on the way to it led.
int mayMakeFileFor(int folderFd, const std::string& folder, uid_t uid, std::string& why);

// Reads them from the file `path` names. 0, or the errno with `why` fit to
// follow "the file " (an access list that cannot be read fails; another
// attribute this user may not read is left out; the flags are read where
// the file may be opened for reading).
int readAttributes(const std::string& path, FileAttributes& out, std::string& why);

// Gives them to the file open on `fd`, which this process has just made:
// owner and group first (EPERM when this process may not give them), then
// the mode, then the access list and the other extended attributes. An
// access list the new file took from its folder's default one, which the
// file replaced did not have, is taken away: no more may use the new file
// than could use the old one. Last the flags (keptFileFlags), which
// refuse with `why` ("has the attributes ... (chattr), which the new file
// cannot take: ...") where the new file cannot take them. An
// access list that cannot be set refuses; an attribute this user or the
// file system cannot take besides it (a security label) is left out.
// 0, or the errno with `why` fit to follow "the file " ("belongs to user
// ... and group ..., which a file saved by this user cannot keep").
int applyAttributes(int fd, const FileAttributes& a, std::string& why);

// A file this process has just made in `folder`: made by root in a folder
// of another user, it becomes that user's (and the folder's group), so that
// one run as root leaves nothing the folder's owner cannot open or replace.
void giveFolderOwner(int fd, const std::string& folder);

// Every file and folder the programs make anew (not in the place of another
// file) is made through these, so that it gets what its folder gives its
// files, whichever process makes it and whenever: the folder's default
// access list where it has one, else this process's umask; a setgid
// folder's group; in a group-shared folder (setgid, the group may write)
// the group may do with it what its owner may, so that no member's run
// locks another member (the service) out; and made by root in another
// user's folder, that user's (giveFolderOwner). `mode` is what the file
// gets in a plain folder under no umask: 0666 for most, 0660 for a file
// that holds scrambled secrets (never everybody's), 0777 for a folder.

// The `mode` of a file that holds scrambled secrets (a project file, the
// options), made anew by either program: its owner's and its group's as
// the umask and the folder give, never everybody's.
inline constexpr mode_t kSecretsFileMode = 0660;

// The mode to make a file or folder with in `folder`: `mode`, where the
// folder has a default access list with the group's bits opened to it, as
// that list names who may use the folder's files.
mode_t createModeIn(const std::string& folder, mode_t mode);
// After making it with createModeIn: the rest of what the folder gives.
void takeFolderDefaults(int fd, const std::string& folder);
// Makes the file `path` (O_CREAT | O_EXCL with `flags`), as above. The
// descriptor, or -1 with errno (EEXIST when the name is taken).
int createInFolder(const std::string& path, int flags, mode_t mode = 0666);
// Makes the file `name` in the folder open on `folderFd` (O_CREAT | O_EXCL |
// O_NOFOLLOW with `flags`), as above, from what that folder gives: no link
// on the way is looked at again.
int createInFolderAt(int folderFd, const std::string& name, int flags, mode_t mode = 0666);
// Makes the folder `path`, as above. 0, or the errno (EEXIST when there).
int makeFolder(const std::string& path, mode_t mode = 0777);

// Makes the folder `path` and every folder missing above it, each through
// makeFolder. 0 when it is there (a folder), or the errno.
int makeFolders(const std::string& path, mode_t mode = 0777);

// Files that hold a secret (a credentials file handed to a helper) and
// folders and files that nobody else may change (a downloaded setup before
// its signature is checked and it is run, the runtime folder of the window
// channel) are the user's alone, wherever they are made: the owner's bits
// of `mode` only, without the access list a folder's default one would give
// (a folder loses the default one too, so nothing made in it inherits
// one), never handed to the folder's owner. What cannot be made so is not
// made (removed again, with the errno).

// Makes the file `path` (O_CREAT | O_EXCL | O_NOFOLLOW with `flags`). The
// descriptor, or -1 with errno.
int createPrivate(const std::string& path, int flags, mode_t mode = 0600);
// Makes the file under a free name from `pattern`, which ends in "XXXXXX"
// and receives the name. The descriptor (open for reading and writing), or
// -1 with errno.
int createPrivateTemporary(std::string& pattern);
// Makes the folder `path` (mode 0700). 0, or the errno (EEXIST when there).
int makePrivateFolder(const std::string& path);
// Makes the folder under a free name from `pattern`, as above. 0, or the
// errno.
int makePrivateTemporaryFolder(std::string& pattern);

// The file `path` names once symbolic links are followed (the last link may
// name a file not made yet); it is `path` itself when that is no link. Run
// as root, a link that another user owns is followed only to that user's
// own file or into that user's own folder: else EPERM, as that user could
// point root's writes at any file. Run as another user, a link in a folder
// others may write (the group or everybody) is followed only when this
// user, the folder's owner or root owns it: else EPERM. 0, or the errno with `why` saying which
// link is at fault (ELOOP past 40 links).
int followLinks(const std::string& path, std::string& target, std::string& why);

// What a file that is no regular file is: "a FIFO (named pipe)", "a
// folder", "a character device" and so on.
const char* fileKindText(mode_t mode);

// Opens the file `path` with `flags` (O_CLOEXEC and O_NOCTTY added) without
// ever waiting in open(): a FIFO, a device, a socket or a folder at that
// name is refused (EINVAL, EISDIR for a folder), `why` then saying what is
// there. Every file the programs write in place is opened through this.
// The descriptor, or -1 with errno.
// With `devices`, a character device is taken too.
int openRegular(const std::string& path, int flags, std::string* why = nullptr, bool devices = false);

// Opens `path` for appending (through its links, as followLinks), making it
// with `mode` when it is missing; a file made anew takes the attributes of
// `like` when given (the file whose place it takes), else what its folder
// gives (createInFolder); what is there and no regular file is refused
// (openRegular). -1 with errno on failure; a file
// made here that cannot take `like`'s attributes is removed again (errno
// EPERM, `why` says what could not be kept).
// With `devices`, a character device at that name (/dev/null, a user's
// choice for an alert file) is written as a file is.
int openToAppend(const std::string& path, mode_t mode, const FileAttributes* like = nullptr,
                 std::string* why = nullptr, bool devices = false);

// "user root and group nogroup", by number where a name is unknown.
std::string ownerText(uid_t uid, gid_t gid);

// The folder part of a path ("." for a bare name).
std::string folderOf(const std::string& path);

} // namespace platform
