/*
 * Runs a function in a forked child under another identity and returns the string it produced
 * through a pipe.
 */
#include "AsUser.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

std::string runAsUser(uid_t uid, gid_t gid, const std::vector<gid_t>& groups, const std::function<std::string()>& work)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return {};
    }
    if (pid == 0) {
        ::close(fds[0]);
        std::string out = "setuid failed";
        // Groups and gid are set before the uid, because setting them needs the privilege that
        // setresuid gives up.
        if (::setgroups(groups.size(), groups.data()) == 0 && ::setresgid(gid, gid, gid) == 0 &&
            ::setresuid(uid, uid, uid) == 0)
            out = work();
        (void)!::write(fds[1], out.data(), out.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buf[512];
    // Reads until end of file, which comes when the child exits.
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        out.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return out;
}

std::string asNobody(const std::function<std::string()>& work)
{
    // Supplementary groups are cleared.
    return runAsUser(kNobodyUid, kNogroupGid, {}, work);
}

struct stat fileStat(const std::string& path)
{
    // Zeroed, so a failed stat returns all fields as zero.
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st;
}
