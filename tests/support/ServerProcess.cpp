#include "ServerProcess.h"

#include "TestSpawn.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

bool accepts(std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

} // namespace

ServerProcess::ServerProcess(const std::vector<std::string>& argv, const std::vector<std::uint16_t>& ports, const std::string& logFile)
    : logFile_(logFile)
{
    // Killed with the test however it ends, holding none of its descriptors.
    const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    pid_ = log < 0 ? -1 : spawnForTest(argv, nullptr, SpawnStdio{-1, log, log});
    if (log >= 0)
        ::close(log);
    if (pid_ <= 0) {
        pid_ = -1;
        return;
    }
    // Waiting for a program to come up, not for a timer of our own: there is
    // no signal to wait on but its listening socket.
    // Generous: on a busy machine a Python server can take many seconds to
    // import its modules; only a start that fails waits this long.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        bool all = true;
        for (std::uint16_t port : ports)
            all = all && accepts(port);
        if (all) {
            ready_ = true;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

ServerProcess::~ServerProcess()
{
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string ServerProcess::log() const
{
    std::ifstream in(logFile_);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

namespace {

// The lowest ephemeral port: the kernel hands out ports from there up for
// outgoing connections and for binds to port 0.
int ephemeralLow()
{
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    int low = 0;
    if (!(range >> low) || low <= 0)
        low = 32768;
    return low;
}

bool bindable(std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

} // namespace

std::uint16_t ServerProcess::freePort()
{
    // Lock files live for good; the locks end with the process that holds
    // them, so a crashed test frees its ports.
    const char* tmp = std::getenv("TMPDIR");
    const std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvanta-test-ports";
    ::mkdir(folder.c_str(), 01777);
    static std::mutex lock;
    static std::vector<int> held;  // open for the process's life: the claims
    std::lock_guard<std::mutex> guard(lock);
    const int high = std::min(ephemeralLow(), 65536) - 1;
    const int low = std::max(1024, high - 12000);
    static std::mt19937 pick(static_cast<unsigned>(::getpid()) ^ static_cast<unsigned>(std::random_device{}()));
    std::uniform_int_distribution<int> any(low, high);
    for (int tries = 0; tries < 2000; ++tries) {
        const auto port = static_cast<std::uint16_t>(any(pick));
        const std::string file = folder + "/" + std::to_string(port);
        const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !bindable(port)) {
            ::close(fd);
            continue;
        }
        held.push_back(fd);
        return port;
    }
    return 0;
}

bool ServerProcess::haveProgram(const std::string& path)
{
    return ::access(path.c_str(), X_OK) == 0;
}

bool ServerProcess::havePythonModule(const std::string& module)
{
    if (!haveProgram(python()))
        return false;
    const std::string command = std::string(python()) + " -c 'import " + module + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}
