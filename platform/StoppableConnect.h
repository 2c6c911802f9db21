// A TCP connect that a peer which never answers cannot hold: it gives up at
// its limit, and as soon as its owner says stop (looked at before every
// wait of at most one slice).
#pragma once

#include <netinet/in.h>

#include <chrono>
#include <functional>

namespace platform {

// True once the connect is to give up; any thread's flag, read here.
using StopAsked = std::function<bool()>;

// The connected socket (non-blocking, close-on-exec) to `address`, or -1
// when the connect failed, `limit` passed or `stopAsked` said so (none:
// never). The caller owns the socket.
int connectWithin(const sockaddr_in& address, std::chrono::milliseconds limit, const StopAsked& stopAsked,
                  std::chrono::milliseconds slice = std::chrono::milliseconds(100));

} // namespace platform
