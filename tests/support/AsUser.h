// Runs a piece of a test in a forked child under another user, so that
// permissions bind as they do for an ordinary user (the suite runs as root
// in CI); what the piece returns comes back through a pipe. Test thread.
#pragma once

#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

// The unprivileged user and group "nobody"/"nogroup".
inline constexpr uid_t kNobodyUid = 65534;
inline constexpr gid_t kNogroupGid = 65534;

// Runs `work` as `uid` with the primary group `gid` and the supplementary
// `groups`; its text, or "setuid failed" when the child could not become
// that user. Empty when no child could be started.
std::string runAsUser(uid_t uid, gid_t gid, const std::vector<gid_t>& groups, const std::function<std::string()>& work);

// As runAsUser for nobody:nogroup without supplementary groups.
std::string asNobody(const std::function<std::string()>& work);

// The owner, group and mode a file has now (all zero when it is not there).
struct stat fileStat(const std::string& path);
