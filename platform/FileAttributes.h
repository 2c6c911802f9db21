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
};

// Reads them from the file `path` names. 0, or the errno with `why` fit to
// follow "the file " (an access list that cannot be read fails; another
// attribute this user may not read is left out).
int readAttributes(const std::string& path, FileAttributes& out, std::string& why);

// Gives them to the file open on `fd`, which this process has just made:
// owner and group first (EPERM when this process may not give them), then
// the mode, then the access list and the other extended attributes. An
// access list that cannot be set refuses; an attribute this user or the
// file system cannot take besides it (a security label) is left out.
// 0, or the errno with `why` fit to follow "the file " ("belongs to user
// ... and group ..., which a file saved by this user cannot keep").
int applyAttributes(int fd, const FileAttributes& a, std::string& why);

// A file this process has just made in `folder`: made by root in a folder
// of another user, it becomes that user's (and the folder's group), so that
// one run as root leaves nothing the folder's owner cannot open or replace.
void giveFolderOwner(int fd, const std::string& folder);

// Opens `path` for appending, making it with `mode` when it is missing; a
// file made anew takes the attributes of `like` when given (the file whose
// place it takes), else giveFolderOwner. -1 with errno on failure; a file
// made here that cannot take `like`'s attributes is removed again (errno
// EPERM, `why` says what could not be kept).
int openToAppend(const std::string& path, mode_t mode, const FileAttributes* like = nullptr,
                 std::string* why = nullptr);

// "user root and group nogroup", by number where a name is unknown.
std::string ownerText(uid_t uid, gid_t gid);

// The folder part of a path ("." for a bare name).
std::string folderOf(const std::string& path);

} // namespace platform
