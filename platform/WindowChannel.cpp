/*
 * Finds the per-user runtime folder, builds a window class's socket path inside it, and sends that
 * window one request line over a Unix stream socket, waiting for an "ok" line until a deadline.
 * runtimeFolder prefers XDG_RUNTIME_DIR and otherwise makes a folder under /tmp. It accepts that
 * folder only if lstat shows a directory owned by this user with no group or other access.
 * sendWindowRequest returns false at any failed step rather than throwing.
 */
#include "platform/WindowChannel.h"

#include "platform/FileAttributes.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

// Closes the descriptor it holds.
class Descriptor
{
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

bool ownedPrivateFolder(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return false;
    // Someone else's folder (or a link to one) could stand in for our window.
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

int remainingMs(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Clamped at 0, so a passed deadline makes poll return at once instead of passing a negative
    // time-out, which would wait without limit.
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

} // namespace

std::string runtimeFolder()
{
    // An empty XDG_RUNTIME_DIR counts as unset.
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg)
        return xdg;
    const std::string folder = "/tmp/orvanta-" + std::to_string(::getuid());
    // The user's alone, whatever access list /tmp would give it.
    if (const int err = makePrivateFolder(folder); err != 0 && err != EEXIST)
        return {};
    // Checked even when the folder was just made, so an existing folder with another owner or a
    // wider mode gives an empty result.
    return ownedPrivateFolder(folder) ? folder : std::string();
}

std::string windowChannelPath(const std::string& windowClass)
{
    const std::string folder = runtimeFolder();
    return folder.empty() ? std::string() : folder + "/" + windowClass;
}

bool sendWindowRequest(const std::string& windowClass, const std::string& request, int timeoutMs)
{
    const std::string path = windowChannelPath(windowClass);
    sockaddr_un address {};
    // sun_path must hold the path and its terminating zero, hence the >= comparison.
    if (path.empty() || path.size() >= sizeof(address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    // The terminating zero is copied too.
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.get() < 0)
        return false;
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
        return false;
    const std::string line = request + "\n";
    // MSG_NOSIGNAL makes a listener that has gone away return false instead of raising SIGPIPE. A
    // partial send also counts as failure.
    if (::send(socket.get(), line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size()))
        return false;

    // One deadline covers the whole answer, so several small pieces cannot stretch the wait past
    // timeoutMs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string answer;
    while (answer.find('\n') == std::string::npos) {
        pollfd p {socket.get(), POLLIN, 0};
        const int ready = ::poll(&p, 1, remainingMs(deadline));
        // An interrupted poll is retried with the time still left.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char buffer[64];
        const ssize_t got = ::recv(socket.get(), buffer, sizeof(buffer), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        answer.append(buffer, static_cast<std::size_t>(got));
    }
    // Only the first three bytes are compared: "ok\n" passes, "ok later\n" and "no\n" fail, and
    // anything after the first line is ignored.
    return answer.compare(0, 3, "ok\n") == 0;
}

} // namespace platform
