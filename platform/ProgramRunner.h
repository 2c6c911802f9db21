// Starts a program without a shell and without waiting for it, the
// counterpart of creating a process from a command line: an argument vector
// through posix_spawnp, in a working folder of the caller's choice, with only
// descriptors 0 to 2 inherited, default signal handling and a session of its
// own. Every started child is handed to the process-wide ChildReaper, which
// collects it by its pid when it ends, so none stays defunct. Any thread.
#pragma once

#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace platform {

// Splits a text into words the way a POSIX shell does for a simple command,
// but without any expansion: blanks (space, tab, line break) separate words,
// '...' keeps everything literally, "..." keeps everything but a backslash
// before \ " $ ` or a line break, and a backslash outside quotes keeps the
// next character. Throws std::invalid_argument for an unclosed quote or a
// trailing backslash.
std::vector<std::string> splitWords(const std::string& text);

// Starts argv[0] (searched on PATH when it holds no "/") with the arguments,
// in `folder` when that is not empty. Returns the child's pid, already
// handed to the reaper. Throws std::system_error with the errno of the
// failure: a missing program or folder, a file that may not be run.
pid_t startProgram(const std::vector<std::string>& argv, const std::string& folder);

// Collects ended children by their pids (pidfd and poll, never
// waitpid(-1), so children of other parts of the process are left alone).
// Its own thread runs while children are outstanding and is joined when the
// process ends or the last child is gone; nothing else waits for it.
// Lock: lock_, a leaf.
class ChildReaper
{
public:
    static ChildReaper& instance();
    ~ChildReaper();
    ChildReaper(const ChildReaper&) = delete;
    ChildReaper& operator=(const ChildReaper&) = delete;

    void adopt(pid_t pid);
    // Children adopted and not yet collected.
    size_t outstanding() const;

private:
    ChildReaper();
    void run();
    void wake() const;

    mutable std::mutex lock_;
    std::set<pid_t> pending_;  // adopted, not yet watched by the thread
    size_t outstanding_ = 0;
    bool stopping_ = false;
    bool running_ = false;
    int wakeFd_ = -1;          // eventfd: a new child, or stop
    std::thread thread_;
};

} // namespace platform
