/*
 * Starts a non-blocking TCP connect and, unless it finishes at once, polls for writability. Each
 * wait lasts `slice` or the time left, whichever is shorter, and stopAsked is checked before it;
 * EINTR simply loops again. Writability means the connect finished either way, so SO_ERROR
 * decides. The FileDescriptor closes the socket on every failure path.
 */
#include "platform/StoppableConnect.h"

#include "platform/FileDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace platform {

int connectWithin(const sockaddr_in& address, std::chrono::milliseconds limit, const StopAsked& stopAsked,
                  std::chrono::milliseconds slice)
{
    using Clock = std::chrono::steady_clock;
    FileDescriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socket.valid())
        return -1;
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return socket.release();
    if (errno != EINPROGRESS)
        return -1;
    const auto deadline = Clock::now() + limit;
    for (;;) {
        if (stopAsked && stopAsked())
            return -1;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return -1;
        pollfd entry{socket.get(), POLLOUT, 0};
        // With 250 ms left and a 100 ms slice, this waits 100 ms.
        const int ready = ::poll(&entry, 1, static_cast<int>(std::min(left, slice).count()));
        if (ready > 0)
            break;
        if (ready < 0 && errno != EINTR)
            return -1;
    }
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
        return -1;
    return socket.release();
}

} // namespace platform
