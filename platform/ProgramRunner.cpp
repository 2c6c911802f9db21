/*
 * Runs other programs detached from this one and reaps them. splitWords turns a command line into
 * words by shell-like quoting rules. startProgram spawns those words with posix_spawnp in a fresh
 * session and hands the pid to the ChildReaper singleton. Its one background thread waits for
 * children to end and collects them, so none stays a zombie. adopt starts that thread when none
 * runs; the thread ends once nothing is left to watch, and the next adopt starts another.
 */
#include "platform/ProgramRunner.h"

#include <cerrno>
#include <csignal>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

extern char** environ;

namespace platform {

std::vector<std::string> splitWords(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (inWord)
                words.push_back(std::move(word));
            word.clear();
            inWord = false;
            ++i;
            continue;
        }
        // Set before quotes are read, so '' or "" alone still makes one empty word.
        inWord = true;
        if (c == '\'') {
            const size_t close = text.find('\'', i + 1);
            if (close == std::string::npos)
                throw std::invalid_argument("The command line has an unclosed quote.");
            word.append(text, i + 1, close - i - 1);
            i = close + 1;
        } else if (c == '"') {
            ++i;
            for (;;) {
                if (i >= n)
                    throw std::invalid_argument("The command line has an unclosed quote.");
                const char d = text[i];
                if (d == '"') {
                    ++i;
                    break;
                }
                // Any other backslash inside double quotes stays: "a\b" gives a\b.
                if (d == '\\' && i + 1 < n
                    && (text[i + 1] == '\\' || text[i + 1] == '"' || text[i + 1] == '$' || text[i + 1] == '`'
                        || text[i + 1] == '\n')) {
                    if (text[i + 1] != '\n')
                        word += text[i + 1];
                    i += 2;
                    continue;
                }
                word += d;
                ++i;
            }
        } else if (c == '\\') {
            if (i + 1 >= n)
                throw std::invalid_argument("The command line ends with a lone backslash.");
            if (text[i + 1] != '\n')
                word += text[i + 1];
            i += 2;
        } else {
            word += c;
            ++i;
        }
    }
    if (inWord)
        words.push_back(std::move(word));
    return words;
}

namespace {

// Frees the spawn attributes and file actions on every path.
struct SpawnSetup
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

int pidfdOpen(pid_t pid)
{
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

} // namespace

// Throws system_error: ENOENT for an empty argv or program name, else the error posix_spawnp
// returned, such as when PATH holds no such program.
pid_t startProgram(const std::vector<std::string>& argv, const std::string& folder)
{
    if (argv.empty() || argv[0].empty())
        throw std::system_error(ENOENT, std::generic_category());
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    SpawnSetup setup;
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&setup.actions, folder.c_str());
    // Sockets, pipes and files of this program are none of the child's.
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
    // The child starts as a fresh program would: no blocked or ignored
    // signals (this process ignores SIGPIPE), and a session of its own, so
    // a signal to our terminal's group does not reach it.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&setup.attr, &none);
    posix_spawnattr_setsigdefault(&setup.attr, &all);
    posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

    pid_t pid = -1;
    const int r = ::posix_spawnp(&pid, args[0], &setup.actions, &setup.attr, args.data(), environ);
    if (r != 0)
        throw std::system_error(r, std::generic_category());
    // Adopted at once, so the child is reaped whenever it ends.
    ChildReaper::instance().adopt(pid);
    return pid;
}

ChildReaper& ChildReaper::instance()
{
    static ChildReaper reaper;
    return reaper;
}

// The eventfd is the thread's wake-up: each write adds to its counter, and it stays readable until
// the thread reads it back to zero.
ChildReaper::ChildReaper() : wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

// Setting stopping_ under the lock and then waking makes the thread's poll return and its loop
// end; children still running are no longer reaped.
ChildReaper::~ChildReaper()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
    }
    wake();
    if (thread_.joinable())
        thread_.join();
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

void ChildReaper::wake() const
{
    if (wakeFd_ >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
    }
}

size_t ChildReaper::outstanding() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return outstanding_;
}

void ChildReaper::adopt(pid_t pid)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (stopping_)
            return;
        // The thread opens a pidfd for each pending_ entry on its next round, under this lock.
        pending_.insert(pid);
        ++outstanding_;
        if (!running_) {
            // A thread that found nothing left has ended or is about to: it
            // takes no lock after clearing running_, so joining here is safe.
            if (thread_.joinable())
                thread_.join();
            running_ = true;
            thread_ = std::thread(&ChildReaper::run, this);
            return;
        }
    }
    // Wakes the running thread so its next poll includes the new child.
    wake();
}

void ChildReaper::run()
{
    std::map<pid_t, int> watched;  // pid to its pidfd, -1 where the kernel has none
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            for (pid_t pid : pending_)
                watched.emplace(pid, pidfdOpen(pid));
            pending_.clear();
            // running_ is cleared under the same lock adopt takes, after pending_ was emptied, so
            // an adopt either lands before this check or sees running_ false and starts a new
            // thread.
            if (stopping_ || watched.empty()) {
                running_ = false;
                break;
            }
        }
        std::vector<pollfd> fds;
        fds.push_back({wakeFd_, POLLIN, 0});
        bool blind = false;
        for (const auto& [pid, fd] : watched) {
            if (fd >= 0)
                fds.push_back({fd, POLLIN, 0});
            else
                blind = true;
        }
        // Without pidfds (old kernels) the children are asked in turn.
        const int r = ::poll(fds.data(), fds.size(), blind ? 100 : -1);
        if (r < 0 && errno != EINTR)
            blind = true;
        // Reading drains the counter, so the next poll blocks again.
        if (fds[0].revents & POLLIN) {
            uint64_t count;
            [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &count, sizeof count);
        }
        size_t collected = 0;
        // Each watched pid is tried without waiting, whatever woke the poll; ECHILD, meaning it is
        // no longer a child to wait for, also counts as collected and drops the entry.
        for (auto it = watched.begin(); it != watched.end();) {
            int status = 0;
            const pid_t done = ::waitpid(it->first, &status, WNOHANG);
            if (done == it->first || (done < 0 && errno == ECHILD)) {
                if (it->second >= 0)
                    ::close(it->second);
                it = watched.erase(it);
                ++collected;
            } else {
                ++it;
            }
        }
        if (collected) {
            std::lock_guard<std::mutex> guard(lock_);
            outstanding_ -= collected;
        }
    }
    // Entries remain only on the stopping path; their pidfds are closed without waiting for the
    // children.
    for (const auto& [pid, fd] : watched)
        if (fd >= 0)
            ::close(fd);
}

} // namespace platform
