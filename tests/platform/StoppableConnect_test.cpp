#include "platform/StoppableConnect.h"

#include "platform/FileDescriptor.h"

#include "ScriptedPeer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>

namespace {

sockaddr_in loopbackPort(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A server that answers gives a connected socket the caller owns, still
// non-blocking and closed on exec; a refused port, or one that never
// completes the handshake before the limit, gives none.
TEST(StoppableConnect, ConnectsOrGivesUpAtItsLimit)
{
    struct Case
    {
        const char* name;
        ScriptedPeer::Mode mode;
        bool refused;  // nothing listens
        bool connects;
    };
    const Case kCases[] = {
        {"answers", ScriptedPeer::Mode::Serve, false, true},
        {"refused", ScriptedPeer::Mode::Serve, true, false},
        {"never accepts", ScriptedPeer::Mode::NeverAccept, false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer({ScriptedPeer::silent()}, c.mode);
        const std::uint16_t port = c.refused ? ScriptedPeer::closedPort() : peer.port();
        platform::FileDescriptor connected(
            platform::connectWithin(loopbackPort(port), std::chrono::milliseconds(300), nullptr));
        EXPECT_EQ(connected.valid(), c.connects);
        if (!c.connects)
            continue;
        EXPECT_TRUE(peer.waitForConnections(1));
        EXPECT_NE(::fcntl(connected.get(), F_GETFL) & O_NONBLOCK, 0);
        EXPECT_NE(::fcntl(connected.get(), F_GETFD) & FD_CLOEXEC, 0);
    }
}

// A peer that never answers holds the connect only until its owner says
// stop: it gives up at the first look after that, whatever the limit.
TEST(StoppableConnect, AStopEndsAConnectThatNeverCompletes)
{
    ScriptedPeer peer({ScriptedPeer::silent()}, ScriptedPeer::Mode::NeverAccept);
    for (const int stopAt : {1, 3}) {
        SCOPED_TRACE(stopAt);
        int asked = 0;
        const platform::StopAsked stopAsked = [&] { return ++asked >= stopAt; };
        const int fd = platform::connectWithin(loopbackPort(peer.port()), std::chrono::seconds(20), stopAsked,
                                               std::chrono::milliseconds(10));
        platform::FileDescriptor owned(fd);
        EXPECT_EQ(fd, -1);
        EXPECT_EQ(asked, stopAt) << "the connect went on after it was told to stop";
    }
}

} // namespace
