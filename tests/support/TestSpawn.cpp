#include "TestSpawn.h"

#include <csignal>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

extern char** environ;

namespace {

std::vector<char*> spawnPointers(const std::vector<std::string>& texts)
{
    std::vector<char*> out;
    for (const auto& t : texts)
        out.push_back(const_cast<char*>(t.c_str()));
    out.push_back(nullptr);
    return out;
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void spawnChild(pid_t parent, char* const* argv, char* const* envp, const SpawnStdio& stdio,
                             bool ownGroup, bool searchPath)
{
    if (ownGroup)
        ::setpgid(0, 0);
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
        ::_exit(127);  // the test has ended already
    const int null = ::open("/dev/null", O_RDWR);
    const int wanted[3] = {stdio.in, stdio.out, stdio.err};
    // Moved above 2 first, so that one given as another's number is not
    // overwritten before it is copied.
    int held[3];
    for (int i = 0; i < 3; ++i) {
        held[i] = ::fcntl(wanted[i] >= 0 ? wanted[i] : null, F_DUPFD, 3);
        if (held[i] < 0)
            ::_exit(127);
    }
    for (int i = 0; i < 3; ++i)
        if (::dup2(held[i], i) < 0)
            ::_exit(127);
    ::syscall(SYS_close_range, 3u, ~0u, 0u);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (searchPath)
        ::execvpe(argv[0], argv, envp);
    else
        ::execve(argv[0], argv, envp);
    ::_exit(127);
}

} // namespace

pid_t spawnForTest(const std::vector<std::string>& argv, const std::vector<std::string>* env, const SpawnStdio& stdio,
                   bool ownGroup, bool searchPath)
{
    if (argv.empty())
        return -1;
    std::vector<char*> args = spawnPointers(argv);
    std::vector<char*> envp;
    if (env)
        envp = spawnPointers(*env);
    char* const* environment = env ? envp.data() : environ;
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0)
        spawnChild(parent, args.data(), environment, stdio, ownGroup, searchPath);
    if (pid > 0 && ownGroup)
        ::setpgid(pid, pid);  // also here: the caller may signal the group at once
    return pid < 0 ? -1 : pid;
}
