// What the benchmarks share: the process's resident memory, CPU clocks, a
// polling wait, the histogram of check lateness, the open-file limit and a
// loopback server for TCP checks. Header only; each benchmark is one program.
#pragma once

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <time.h>
#include <vector>

namespace bench {

inline long residentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

inline double cpuSeconds(clockid_t clock)
{
    timespec ts{};
    ::clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Polls `done` every `step` until it holds or `limit` passed.
inline bool waitFor(const std::function<bool()>& done, std::chrono::seconds limit,
                    std::chrono::milliseconds step = std::chrono::milliseconds(1))
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(step);
    }
    return true;
}

// Lateness in 0.1 ms bins up to 10 s; a later check lands in the last bin.
// Not locked: its owner guards it where several threads add.
class LatenessHistogram
{
public:
    static constexpr int kBinsPerMs = 10;
    static constexpr int kBins = 10000 * kBinsPerMs;

    LatenessHistogram() : bins_(kBins + 1, 0) {}

    void add(std::int64_t lateMicroseconds)
    {
        const long bin = std::clamp<long>(static_cast<long>(lateMicroseconds * kBinsPerMs / 1000), 0, kBins);
        ++bins_[static_cast<size_t>(bin)];
    }

    std::uint64_t samples() const
    {
        std::uint64_t total = 0;
        for (std::uint32_t c : bins_)
            total += c;
        return total;
    }

    // The percentile (0 to 1) in milliseconds; 0 without samples.
    double percentile(double p) const
    {
        const std::uint64_t total = samples();
        if (total == 0)
            return 0;
        const auto wanted = static_cast<std::uint64_t>(p * static_cast<double>(total));
        std::uint64_t seen = 0;
        for (size_t i = 0; i < bins_.size(); ++i) {
            seen += bins_[i];
            if (seen > wanted || seen == total)
                return static_cast<double>(i + 1) / kBinsPerMs;
        }
        return static_cast<double>(kBins) / kBinsPerMs;
    }

private:
    std::vector<std::uint32_t> bins_;
};

// A whole-number option of a benchmark's command line ("--name value").
struct IntOption
{
    const char* name;
    int* value;
    bool zeroAllowed = false;  // a switch: 0 or 1
};

// Every argument an option of the table with a value that is no negative
// number, and no 0 where the option wants a count; false otherwise.
inline bool parseIntOptions(int argc, char** argv, const std::vector<IntOption>& options)
{
    for (int i = 1; i < argc; i += 2) {
        if (i + 1 >= argc)
            return false;
        const std::string arg = argv[i];
        const int value = std::atoi(argv[i + 1]);
        const auto it = std::find_if(options.begin(), options.end(), [&](const IntOption& o) { return arg == o.name; });
        if (it == options.end() || value < 0 || (value == 0 && !it->zeroAllowed))
            return false;
        *it->value = value;
    }
    return true;
}

// One socket per running check, and all first checks start together.
inline void raiseOpenFileLimit()
{
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
}

// A TCP server on 127.0.0.1 in a child process of its own, so that its CPU
// time is not counted as the measured program's: it answers the first bytes
// of each connection with one line ("OK") and closes when the client does.
// Start it before the benchmark makes any thread (it forks). The child ends
// when the server object goes, or with its parent.
class LoopbackServer
{
public:
    LoopbackServer() = default;
    ~LoopbackServer() { stop(); }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // The first port; 0 after a failure, which has been printed. With more
    // than one listener the server answers on as many ports (see ports()):
    // checks spread over several ports leave the kernel more free
    // connection slots to pick from, as checks of many hosts do. With more
    // than one address it answers on the same ports of 127.0.0.1 and the
    // loopback addresses after it (see loopbackAddress()), one listener per
    // address and port, so that checks can go to as many hosts; nothing
    // listens beyond loopback.
    int start(int listeners = 1, int addresses = 1)
    {
        std::vector<int> fds;
        const auto closeAll = [&fds] {
            for (int fd : fds)
                ::close(fd);
        };
        for (int a = 0; a < std::max(1, addresses); ++a) {
            for (int i = 0; i < std::max(1, listeners); ++i) {
                const int listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
                if (listenFd == -1) {
                    std::perror("loopback server: socket");
                    closeAll();
                    return 0;
                }
                fds.push_back(listenFd);
                const int one = 1;
                ::setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
                sockaddr_in addr{};
                addr.sin_family = AF_INET;
                addr.sin_addr.s_addr = htonl(loopbackHost(a));
                // The first address's listeners take free ports; the others
                // answer on the same ones.
                addr.sin_port = a == 0 ? 0 : htons(static_cast<std::uint16_t>(ports_[static_cast<size_t>(i)]));
                if (::bind(listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == -1
                    || ::listen(listenFd, 65535) == -1) {
                    const std::string where = loopbackAddress(a) + ":" + std::to_string(ntohs(addr.sin_port));
                    std::fprintf(stderr, "loopback server: listen on %s: %s\n", where.c_str(), std::strerror(errno));
                    closeAll();
                    return 0;
                }
                if (a == 0) {
                    socklen_t len = sizeof addr;
                    ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
                    ports_.push_back(ntohs(addr.sin_port));
                }
            }
        }
        int control[2];
        if (::pipe2(control, O_CLOEXEC) == -1) {
            closeAll();
            return 0;
        }
        pid_ = ::fork();
        if (pid_ == -1) {
            std::perror("loopback server: fork");
            closeAll();
            return 0;
        }
        if (pid_ == 0) {
            ::close(control[1]);
            serve(fds, control[0]);
        }
        ::close(control[0]);
        closeAll();
        control_ = control[1];
        return ports_.front();
    }

    const std::vector<int>& ports() const { return ports_; }

    // The index'th loopback address counted from 127.0.0.1 ("127.0.0.1",
    // "127.0.0.2", ... "127.0.1.0", ...): all of 127.0.0.0/8 is loopback.
    static std::string loopbackAddress(int index)
    {
        const std::uint32_t host = loopbackHost(index);
        return std::to_string(host >> 24) + "." + std::to_string((host >> 16) & 255) + "." +
               std::to_string((host >> 8) & 255) + "." + std::to_string(host & 255);
    }

    void stop()
    {
        if (control_ != -1)
            ::close(control_);
        control_ = -1;
        if (pid_ > 0)
            ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    static std::uint32_t loopbackHost(int index)
    {
        return INADDR_LOOPBACK + static_cast<std::uint32_t>(index);
    }

    // Ends when the parent closes `control` or dies.
    [[noreturn]] static void serve(const std::vector<int>& listenFds, int control)
    {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int ep = ::epoll_create1(EPOLL_CLOEXEC);
        epoll_event ev{};
        ev.events = EPOLLIN;
        std::vector<char> listening;
        for (int listenFd : listenFds) {
            ev.data.fd = listenFd;
            ::epoll_ctl(ep, EPOLL_CTL_ADD, listenFd, &ev);
            if (static_cast<size_t>(listenFd) >= listening.size())
                listening.resize(static_cast<size_t>(listenFd) + 1);
            listening[static_cast<size_t>(listenFd)] = 1;
        }
        ev.data.fd = control;
        ::epoll_ctl(ep, EPOLL_CTL_ADD, control, &ev);
        std::vector<epoll_event> events(1024);
        std::vector<char> answered;
        char buffer[512];
        for (;;) {
            const int n = ::epoll_wait(ep, events.data(), static_cast<int>(events.size()), -1);
            for (int i = 0; i < n; ++i) {
                const int fd = events[static_cast<size_t>(i)].data.fd;
                if (fd == control)
                    ::_exit(0);
                if (static_cast<size_t>(fd) < listening.size() && listening[static_cast<size_t>(fd)]) {
                    const int listenFd = fd;
                    for (;;) {
                        const int c = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                        if (c == -1)
                            break;
                        if (static_cast<size_t>(c) >= answered.size())
                            answered.resize(static_cast<size_t>(c) + 1024);
                        answered[static_cast<size_t>(c)] = 0;
                        epoll_event cev{};
                        cev.events = EPOLLIN;
                        cev.data.fd = c;
                        ::epoll_ctl(ep, EPOLL_CTL_ADD, c, &cev);
                    }
                    continue;
                }
                const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
                if (got > 0) {
                    if (!answered[static_cast<size_t>(fd)]) {
                        answered[static_cast<size_t>(fd)] = 1;
                        (void)::send(fd, "OK\r\n", 4, MSG_NOSIGNAL);
                    }
                } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                    ::close(fd);  // also leaves the epoll set
                }
            }
        }
    }

    pid_t pid_ = -1;
    int control_ = -1;
    std::vector<int> ports_;
};

} // namespace bench
