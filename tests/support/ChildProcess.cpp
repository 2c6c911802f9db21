#include "ChildProcess.h"

#include "TestSpawn.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <cstdlib>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                           const std::string& stderrFile)
{
    // What it writes besides: kept aside and shown after the test's own
    // output when it goes, instead of holding ctest's pipe.
    char name[] = "/tmp/orv-child-XXXXXX";
    output_ = ::mkostemp(name, O_CLOEXEC);
    if (output_ >= 0)
        ::unlink(name);
    int err = output_;
    if (!stderrFile.empty())
        err = ::open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // A process group of its own, so that what it starts ends with it.
    pid_ = spawnForTest(argv, &env, SpawnStdio{-1, output_, err}, true);
    if (err >= 0 && err != output_)
        ::close(err);
    if (pid_ > 0)
        watch_ = std::make_unique<ProcessWatch>(pid_);
}

ChildProcess::~ChildProcess()
{
    // Its children too (orv under orvservice): one left behind would keep
    // ctest's output pipe open until the test's time-out. The child is
    // reaped only now, so its id still names this group alone.
    if (pid_ > 0) {
        ::kill(-pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (output_ < 0)
        return;
    char buffer[4096];
    ssize_t n = 0;
    ::lseek(output_, 0, SEEK_SET);
    while ((n = ::read(output_, buffer, sizeof buffer)) > 0)
        if (::write(STDERR_FILENO, buffer, static_cast<std::size_t>(n)) != n)
            break;
    ::close(output_);
}

bool ChildProcess::wait(std::chrono::milliseconds limit)
{
    if (ended_ || pid_ <= 0)
        return ended_;
    if (!watch_->wait(limit))
        return false;
    // Left unreaped (see the destructor).
    siginfo_t info {};
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) != 0 || info.si_pid != pid_)
        return false;
    ended_ = true;
    code_ = info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
    return true;
}

// glibc 2.36's <sys/pidfd.h> lacks C linkage for C++: the system call.
ProcessWatch::ProcessWatch(pid_t pid) : pidfd_(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))) {}

ProcessWatch::~ProcessWatch()
{
    if (pidfd_ >= 0)
        ::close(pidfd_);
}

bool ProcessWatch::wait(std::chrono::milliseconds limit)
{
    if (ended_)
        return true;
    pollfd fd {pidfd_, POLLIN, 0};
    if (pidfd_ < 0 || ::poll(&fd, 1, static_cast<int>(limit.count())) <= 0)
        return false;
    endedAt_ = std::chrono::steady_clock::now();
    ended_ = true;
    return true;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::vector<pid_t> childrenOf(pid_t parent)
{
    std::vector<pid_t> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // "pid (name) state ppid ...": the name may hold blanks and brackets.
        const auto close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent)
            out.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    return out;
}
