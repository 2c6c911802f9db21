// The scripted peer the protocol tests talk to: its timed steps keep their
// place when its thread gets the processor back late, as on a busy machine.
#include "ScriptedPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Peer = ScriptedPeer;

// Connects to `port`, sends `request`, and reads until the peer closes or
// `limit` passes; returns what arrived. A `receiveBuffer` other than 0 sets
// the socket's receive buffer, which then does not grow.
std::string replyTo(std::uint16_t port, const std::string& request, std::chrono::seconds limit, int receiveBuffer = 0)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd != -1 && receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string got;
    if (fd == -1 || ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == -1
        || ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
        if (fd != -1)
            ::close(fd);
        return got;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buffer[65536];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        got.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return got;
}

} // namespace

TEST(ScriptedPeerTest, TimedStepsGoOnWhenThePeerComesBackLate)
{
    // Each pass of the peer's thread ends later than the moment of its next
    // timed step: a peer that then waited for the client to speak again
    // would stop after its first segment, as a server that never finished
    // its answer.
    struct Case { const char* name; std::vector<Peer::Step> script; const char* reply; };
    const Case cases[] = {
        {"segments", {Peer::expect("go"), Peer::sendSegments({"HTTP/1.0 404 Not ", "Found\r\n", "\r\n"}), Peer::close()},
         "HTTP/1.0 404 Not Found\r\n\r\n"},
        {"a pause", {Peer::expect("go"), Peer::send("220 "), Peer::pause(std::chrono::milliseconds(20)), Peer::send("ready\r\n"), Peer::close()},
         "220 ready\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Peer peer(c.script);
        peer.comeBackLate(std::chrono::milliseconds(60));
        // The limit only ends a peer that has stopped; a whole reply ends
        // the exchange as soon as the peer closes.
        EXPECT_EQ(replyTo(peer.port(), "go", std::chrono::seconds(60)), c.reply);
    }
}

TEST(ScriptedPeerTest, ASegmentLargerThanTheSocketTakesArrivesWhole)
{
    // More than a loopback socket's send buffer can hold (4 MiB at most by
    // the system's default) and the client's small receive buffer: the
    // socket takes only part of it at once, and the rest must follow, before
    // the next segment and before the close.
    std::string big(16 * 1024 * 1024, 'a');
    for (size_t i = 0; i < big.size(); i += 4096)
        big[i] = static_cast<char>('A' + (i / 4096) % 26);
    Peer peer({Peer::expect("go"), Peer::send(big), Peer::send("end"), Peer::close()});
    const std::string got = replyTo(peer.port(), "go", std::chrono::seconds(120), 64 * 1024);
    EXPECT_EQ(got.size(), big.size() + 3);
    EXPECT_TRUE(got == big + "end");
}
