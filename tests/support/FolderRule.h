// The rule every file the programs write keeps, checked over a folder a
// run has left: a file that was there keeps exactly its owner, group, mode,
// access list and attributes; a file or folder made anew is as its folder
// gives (the folder's owner where root made it in another user's folder,
// a setgid folder's group, group write in a group-shared folder, the
// folder's default access list, else the owner's and the group's bits
// as the umask lets, everybody's those or none). Tests
// walk the folder before and after, so no list of files is typed by hand.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

// What a file carries besides its bytes, as an administrator sets it up.
struct FileLook
{
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0;
    bool directory = false;
    std::string acl;   // the access list's bytes, empty without one
    std::string note;  // the attribute "user.orvanta.note" of the administrator's
    std::string describe() const;
    bool operator==(const FileLook&) const = default;
};

FileLook lookOf(const std::string& path);

// Every file and folder under `folder`, by its path.
std::map<std::string, FileLook> walkFolder(const std::string& folder);

// Who made the new files: the user and the umask of the run.
struct FolderRuleMaker
{
    uid_t uid;
    mode_t umask;
};

// Whether `maker` may put a new file in the place of the one `look`
// describes in `folder`: root, its owner, and a member of the group that
// shares the folder (setgid) where the group may write the file.
bool mayReplaceUnderFolderRule(const FileLook& look, const FileLook& folder, uid_t maker, const std::vector<gid_t>& groups);

// What breaks the rule, one text per file. `copies` names the look a new
// file must take instead of its folder's (an archive takes its log's group,
// mode and access list); null for the folder's rule.
std::vector<std::string> folderRuleBreaches(const std::map<std::string, FileLook>& before,
                                            const std::map<std::string, FileLook>& after, const FolderRuleMaker& maker,
                                            const std::function<const FileLook*(const std::string&)>& copies = {});
