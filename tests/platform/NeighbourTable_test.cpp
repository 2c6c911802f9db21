/*
 * Checks routeTo, neighbourHardwareAddress and hardwareAddressText in a scan network from
 * ScanNetwork made of a scanner and two peers. The fixture skips with the network's own reason
 * when the network is not ready.
 */
#include "platform/NeighbourTable.h"

#include "ScanNetwork.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <chrono>
#include <cstdlib>

namespace {

std::uint32_t address(const char* text)
{
    // inet_addr gives the address in network byte order, the form routeTo and
    // neighbourHardwareAddress take and that peer.source is compared in.
    return ::inet_addr(text);
}

class NeighbourTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        network_ = &ScanNetwork::enter();
        if (!network_->ready())
            GTEST_SKIP() << network_->why();
    }
    ScanNetwork* network_ = nullptr;
};

TEST_F(NeighbourTableTest, OnlyUnicastRoutesWithoutGatewayAreOnLink)
{
    EXPECT_FALSE(platform::routeTo(address("127.0.0.1")).onLink);
    EXPECT_FALSE(platform::routeTo(address(ScanNetwork::kScanner)).onLink);  // our own: a local route
    EXPECT_FALSE(platform::routeTo(address("198.51.100.1")).onLink);         // no route in the namespace
    const platform::NeighbourRoute peer = platform::routeTo(address(ScanNetwork::kPeerB));
    EXPECT_TRUE(peer.onLink);
    EXPECT_EQ(peer.source, address(ScanNetwork::kScanner));
}

TEST_F(NeighbourTableTest, PeersGiveTheirHardwareAddressSilentAddressesNone)
{
    using Clock = std::chrono::steady_clock;
    struct Case { const char* address; std::string mac; };
    const Case cases[] = {
        {ScanNetwork::kPeerA, network_->macA()},
        {ScanNetwork::kPeerB, network_->macB()},
        {"192.0.2.9", ""},
        {"127.0.0.1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const auto started = Clock::now();
        // The time-out is 300 ms. Each peer must give its own MAC, and a silent address or
        // loopback must give empty text.
        EXPECT_EQ(platform::hardwareAddressText(platform::neighbourHardwareAddress(address(c.address), 300)), c.mac);
        // A silent address is given up at the time-out, not the kernel's three seconds.
        EXPECT_LT(Clock::now() - started, std::chrono::seconds(2));
    }
}

TEST_F(NeighbourTableTest, WithoutPacketSocketTheKernelIsMadeToAsk)
{
    // With raw sockets withdrawn, the address must come from the kernel's own neighbour
    // resolution.
    ScanNetwork::WithoutRawSockets noRaw;
    ASSERT_TRUE(noRaw.ok());
    // A fresh address for the table: flush what earlier cases taught it.
    ASSERT_EQ(std::system(("ip -n " + network_->scannerName() + " neigh flush all").c_str()), 0);
    EXPECT_EQ(platform::hardwareAddressText(platform::neighbourHardwareAddress(address(ScanNetwork::kPeerB), 1000)),
              network_->macB());
    EXPECT_EQ(platform::hardwareAddressText(platform::neighbourHardwareAddress(address("192.0.2.9"), 300)), "");
}

TEST(NeighbourTable, HardwareAddressTextIsUpperCaseHexJoinedByColons)
{
    // Each byte is written as two upper-case hex digits, and an empty address gives empty text.
    EXPECT_EQ(platform::hardwareAddressText({0x02, 0xab, 0x00, 0x1f, 0xc0, 0xff}), "02:AB:00:1F:C0:FF");
    EXPECT_EQ(platform::hardwareAddressText({}), "");
}

} // namespace
