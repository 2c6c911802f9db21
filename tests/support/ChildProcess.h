// A program a test starts with an argument vector and an environment of its
// own, its standard error going to a file. Its end is learnt through a
// pidfd, so waiting needs no polling. It runs in a process group of its
// own, which is killed when the test lets go of it, with whatever it
// started and left running; only then is the program reaped. Should the
// test's process end first, however it ends, the program is killed with it
// (TestSpawn), and neither it nor what it started holds the test's output:
// its standard output (and error, without a file) goes aside, to the test's
// standard error when the test lets go of it. One test thread, which
// outlives the program.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

// Learns when a process ends, ours or not, through a pidfd.
class ProcessWatch
{
public:
    explicit ProcessWatch(pid_t pid);
    ~ProcessWatch();
    ProcessWatch(const ProcessWatch&) = delete;
    ProcessWatch& operator=(const ProcessWatch&) = delete;

    // True once the process has ended (within `limit`).
    bool wait(std::chrono::milliseconds limit);
    // When wait() first saw it end.
    std::chrono::steady_clock::time_point endedAt() const { return endedAt_; }

private:
    int pidfd_ = -1;
    bool ended_ = false;
    std::chrono::steady_clock::time_point endedAt_ {};
};

class ChildProcess
{
public:
    ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 const std::string& stderrFile = "");
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // True once the program has ended (within `limit`).
    bool wait(std::chrono::milliseconds limit);
    // Its exit code, or 128 + the signal that ended it.
    int code() const { return code_; }
    // When wait() saw it end.
    std::chrono::steady_clock::time_point endedAt() const { return watch_->endedAt(); }

private:
    pid_t pid_ = -1;
    std::unique_ptr<ProcessWatch> watch_;
    bool ended_ = false;
    int code_ = -1;
    int output_ = -1;  // what the program writes besides, kept aside
};

// Checks a condition of another process, which no clock of ours can move,
// every 20 ms until it holds or `limit` has passed.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(30));

// The processes whose parent is `parent`, from /proc.
std::vector<pid_t> childrenOf(pid_t parent);
