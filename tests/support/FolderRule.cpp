/*
 * Reads each path's owner, group, permission bits, type, access list and note attribute without
 * following links, and checks two walks of a folder against the folder rule. folderRuleBreaches
 * visits every path left after the run. A path that was there before must match its earlier look,
 * except for the owner a group member may take by saving in a setgid folder. A new path must carry
 * what its folder gives, or the look of the file it copies.
 */
#include "FolderRule.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

std::string attributeOf(const std::string& path, const char* name)
{
    // The value may be at most 4096 bytes; a missing attribute and a failed read both give an
    // empty string, so callers treat both as none.
    std::string value(4096, '\0');
    const ssize_t n = ::lgetxattr(path.c_str(), name, value.data(), value.size());
    value.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return value;
}

} // namespace

std::string FileLook::describe() const
{
    char text[96];
    std::snprintf(text, sizeof text, "%u:%u %04o%s%s", static_cast<unsigned>(uid), static_cast<unsigned>(gid),
                  static_cast<unsigned>(mode), acl.empty() ? "" : " +acl", note.empty() ? "" : " +note");
    return text;
}

FileLook lookOf(const std::string& path)
{
    struct stat st {};
    ::lstat(path.c_str(), &st);
    // Only the permission, setuid, setgid and sticky bits are kept (07777), so the file's type
    // never enters a comparison of modes.
    return {st.st_uid, st.st_gid, static_cast<mode_t>(st.st_mode & 07777), S_ISDIR(st.st_mode),
            attributeOf(path, "system.posix_acl_access"), attributeOf(path, "user.orvanta.note")};
}

std::map<std::string, FileLook> walkFolder(const std::string& folder)
{
    std::map<std::string, FileLook> all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        all[entry.path().string()] = lookOf(entry.path().string());
    return all;
}

bool mayReplaceUnderFolderRule(const FileLook& look, const FileLook& folder, uid_t maker, const std::vector<gid_t>& groups)
{
    // Root and the file's owner may always replace it; anyone else must pass the group test below.
    if (maker == 0 || look.uid == maker)
        return true;
    return (folder.mode & S_ISGID) && folder.gid == look.gid && (look.mode & S_IWGRP) &&
           std::find(groups.begin(), groups.end(), look.gid) != groups.end();
}

std::vector<std::string> folderRuleBreaches(const std::map<std::string, FileLook>& before,
                                            const std::map<std::string, FileLook>& after, const FolderRuleMaker& maker,
                                            const std::function<const FileLook*(const std::string&)>& copies)
{
    std::vector<std::string> wrong;
    for (const auto& [path, look] : after) {
        const auto was = before.find(path);
        const std::string parent = std::filesystem::path(path).parent_path().string();
        // The walked top folder is not part of its own walk, so its look is read from disk.
        const FileLook folder = after.count(parent) ? after.at(parent) : lookOf(parent);
        if (was != before.end()) {
            // A member's save in a group-shared folder (setgid) of a file the
            // group may write makes it the saver's; all else stays.
            FileLook kept = was->second;
            // Example: a group-writable file of uid 1000 and gid 50 in a setgid folder of gid 50,
            // saved by maker 1001, may now show uid 1001; any other change is a breach.
            if (!kept.directory && look.uid == maker.uid && (folder.mode & S_ISGID) && folder.gid == kept.gid &&
                (kept.mode & S_IWGRP))
                kept.uid = maker.uid;
            if (!(kept == look))
                wrong.push_back(path + " was " + was->second.describe() + ", is " + look.describe());
            continue;
        }
        const bool made = [&] {
            // A file with a copy source must match only that source's group, mode and access list;
            // its owner is not checked.
            if (const FileLook* like = !look.directory && copies ? copies(path) : nullptr)
                return look.gid == like->gid && look.mode == like->mode && look.acl == like->acl;
            // When root makes a file in a folder someone else owns, the file must end up with that
            // folder's owner.
            const bool rootInOthers = maker.uid == 0 && folder.uid != 0;
            if (look.uid != (rootInOthers ? folder.uid : maker.uid))
                return false;
            if ((folder.mode & S_ISGID) && look.gid != folder.gid)
                return false;
            const bool defaultList = !attributeOf(parent, "system.posix_acl_default").empty();
            if (defaultList != !look.acl.empty())
                return false;
            if ((folder.mode & S_ISGID) && (folder.mode & S_IWGRP) && !defaultList)
                return (look.mode & 0060) == ((look.mode & 0600) >> 3);
            if (defaultList)
                return true;
            // The owner's and the group's bits are what the umask lets
            // (no file picks a mode of its own); everybody's are those or
            // none (a file that holds secrets is never everybody's).
            const mode_t gives = (look.directory ? 0777 : 0666) & ~maker.umask;
            const mode_t others = look.mode & 0007;
            return (look.mode & 0770) == (gives & 0770) && (others == 0 || others == (gives & 0007));
        }();
        if (!made)
            wrong.push_back(path + " made " + look.describe() + " in " + parent + " (" + folder.describe() + ")");
    }
    return wrong;
}
