// POSIX access lists (ACLs) for tests, written and read through their
// extended attributes as the kernel keeps them, so no tool of the acl
// package is needed. Any thread.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

struct AccessEntry
{
    enum Tag : unsigned short { Owner = 0x01, User = 0x02, OwningGroup = 0x04, Group = 0x08, Mask = 0x10, Other = 0x20 };
    unsigned short tag = Other;
    unsigned short perm = 0;  // 4 read, 2 write, 1 execute
    unsigned id = 0xFFFFFFFFu;  // a user's or group's number for User and Group
};

// "u::rw-,u:4242:rw-,g::r--,m::rw-,o::---" style list: owner, group and
// other from `mode`, a named entry for each of `users` with `perm`, and
// the mask.
std::vector<AccessEntry> accessListFor(mode_t mode, const std::vector<uid_t>& users, unsigned short perm);

// Sets the file's (or with `asDefault` the folder's default) access list.
// False with errno when the file system takes none.
bool setAccessList(const std::string& path, const std::vector<AccessEntry>& entries, bool asDefault = false);

// The file's own access list; empty when it has none (its mode alone).
std::vector<AccessEntry> accessListOf(const std::string& path);

// Whether the list names the user.
bool namesUser(const std::vector<AccessEntry>& entries, uid_t uid);

// The file system under `folder` keeps access lists.
bool accessListsSupported(const std::string& folder);

// The ways an administrator opens a folder to others, for tests of what
// must stay its maker's alone made in it: a default access list naming
// another user (4242), or group-shared (setgid, all may write).
struct FolderOpenToOthers
{
    const char* name;
    mode_t mode;
    bool defaultList;
};
std::vector<FolderOpenToOthers> foldersOpenToOthers();
// Gives `folder` that mode and list; false with errno when the file system
// keeps no access lists.
bool openToOthers(const std::string& folder, const FolderOpenToOthers& how);
