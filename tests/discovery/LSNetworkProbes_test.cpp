/*
 * Runs real scans through LSNetworkProbes and LSThreadPool on the test network that ScanNetwork
 * sets up, and skips when that network cannot be set up. Each sweep feeds one range to a fresh
 * pool and waits in ScanRecorder for a final result per address. The tests check method, hardware
 * address and host name for the two peers, for silent addresses and for loopback, and what happens
 * when raw sockets are not permitted.
 */
#include "discovery/LSNetworkProbes.h"

#include "support/EnglishTexts.h"
#include "ScanNetwork.h"
#include "support/ScanRecorder.h"
#include "discovery/LSThreadPool.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class LSNetworkProbesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The skip carries the reason the network reports, so every test below can assume the
        // peers exist.
        network_ = &ScanNetwork::enter();
        if (!network_->ready())
            GTEST_SKIP() << network_->why();
    }

    // Scans one range with the real tests and waits for every result.
    std::vector<ScanRecorder::Event> sweep(const LSIPRange& range, bool both, bool names, int* opened = nullptr,
                                           bool* icmpUsable = nullptr)
    {
        LSNetworkProbes probes(ORV_ICMP_LIBRARY);
        LSInputData input;
        input.ranges = {&range};
        input.timeout = 500;
        input.resolveNames = names;
        // The pool reports to sink_ and reads the probes and language texts, all of which outlive
        // it. The true after both puts the echo test first, as icmpFirst does in the thread-pool
        // tests' Scan::open.
        LSThreadPool pool(&sink_, nullptr, both, true, &probes, &texts_.language);
        const int result = pool.open(input);
        if (opened != nullptr)
            *opened = result;
        if (icmpUsable != nullptr)
            *icmpUsable = pool.icmpUsable();
        // Only a started pool produces results. Otherwise the recorder holds whatever was reported
        // before open returned, which is nothing in the refused echo-only case.
        if (result == LSThreadPool::Started) {
            EXPECT_TRUE(sink_.waitForFinalResults(pool.addresses().size()));
        }
        return sink_.events();
    }

    static const LSIPResult* resultOf(const std::vector<ScanRecorder::Event>& events, const std::string& address)
    {
        // Progress notices and interim first reports carry the same address text, so both are
        // skipped. The returned pointer aims into the caller's vector and is valid only while that
        // vector lives.
        for (const auto& e : events)
            if (!e.progress && !e.result.interim && e.text == address)
                return &e.result;
        return nullptr;
    }

    ScanNetwork* network_ = nullptr;
    EnglishTexts texts_;
    ScanRecorder sink_;
};

TEST_F(LSNetworkProbesTest, SweepFindsTheEchoPeerByEchoAndTheSilentPeerByArp)
{
    const auto events = sweep({"192.0.2.1", "192.0.2.10"}, true, true);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().text, "Start");
    EXPECT_EQ(events.front().value, 10);
    for (int n = 1; n <= 10; ++n) {
        const std::string address = "192.0.2." + std::to_string(n);
        SCOPED_TRACE(address);
        const LSIPResult* r = resultOf(events, address);
        ASSERT_NE(r, nullptr);
        const auto mine = std::count_if(events.begin(), events.end(),
                                        [&](const auto& e) { return e.text == address && !e.progress; });
        const auto notices = std::count_if(events.begin(), events.end(),
                                           [&](const auto& e) { return e.text == address && e.progress; });
        EXPECT_EQ(notices, 1);
        if (address == ScanNetwork::kPeerA) {
            EXPECT_EQ(r->method, LSIPResult::Icmp);
            // With both tests run, the peer that answers echo still gets its hardware address from
            // ARP.
            EXPECT_EQ(r->mac, network_->macA());
            EXPECT_EQ(r->hostName, ScanNetwork::kNameA);
            // A peer that answered gets a first report before its name lookup and then a final
            // result, so two non-progress events; silent addresses have only the final one.
            EXPECT_EQ(mine, 2);
        } else if (address == ScanNetwork::kPeerB) {
            EXPECT_EQ(r->method, LSIPResult::Arp);
            EXPECT_EQ(r->mac, network_->macB());
            EXPECT_EQ(r->hostName, ScanNetwork::kNameB);
            EXPECT_EQ(mine, 2);
        } else {
            EXPECT_FALSE(r->alive);
            EXPECT_EQ(r->method, LSIPResult::NoAnswer);
            EXPECT_EQ(r->mac, "");
            EXPECT_EQ(r->hostName, "");
            EXPECT_EQ(mine, 1);
        }
    }
}

TEST_F(LSNetworkProbesTest, LoopbackSweepAnswersEveryAddressWithoutHardwareAddress)
{
    const auto events = sweep({"127.0.0.1", "127.0.0.20"}, true, false);
    ASSERT_EQ(ScanRecorder::finalResults(events).size(), 20u);
    for (const LSIPResult& r : ScanRecorder::finalResults(events)) {
        SCOPED_TRACE(r.ip);
        EXPECT_TRUE(r.alive);
        EXPECT_EQ(r.method, LSIPResult::Icmp);
        EXPECT_EQ(r.mac, "");
        EXPECT_EQ(r.hostName, "");
    }
}

TEST_F(LSNetworkProbesTest, WithoutPermissionEchoOnlyDoesNotStartAndArpStillFindsThePeers)
{
    // Raw sockets stay withheld for the life of noRaw, across both sweeps below.
    ScanNetwork::WithoutRawSockets noRaw;
    ASSERT_TRUE(noRaw.ok());
    {
        LSNetworkProbes probes(ORV_ICMP_LIBRARY);
        EXPECT_FALSE(probes.loadIcmp());
        EXPECT_NE(probes.problem().find("permission"), std::string::npos) << probes.problem();
    }
    int opened = 0;
    auto events = sweep({"192.0.2.1", "192.0.2.10"}, false, false, &opened);
    // Echo alone cannot start without the permission, so nothing at all is recorded.
    EXPECT_EQ(opened, LSThreadPool::NoIcmp);
    EXPECT_TRUE(events.empty());

    bool icmpUsable = true;
    events = sweep({"192.0.2.1", "192.0.2.10"}, true, false, &opened, &icmpUsable);
    EXPECT_EQ(opened, LSThreadPool::Started);
    // With both tests asked for, the pool starts anyway but marks echo unusable, so every answer
    // has to come from ARP.
    EXPECT_FALSE(icmpUsable);
    // Without a packet socket the kernel is made to ask, by a datagram.
    ASSERT_NE(resultOf(events, ScanNetwork::kPeerA), nullptr);
    EXPECT_EQ(resultOf(events, ScanNetwork::kPeerA)->method, LSIPResult::Arp);
    EXPECT_EQ(resultOf(events, ScanNetwork::kPeerA)->mac, network_->macA());
    EXPECT_EQ(resultOf(events, ScanNetwork::kPeerB)->mac, network_->macB());
    EXPECT_FALSE(resultOf(events, "192.0.2.5")->alive);
}

} // namespace
