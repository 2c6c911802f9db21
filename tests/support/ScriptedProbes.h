// Address tests that answer from a script instead of the network, and
// record what was asked: which addresses answer echo (after how many lost
// requests), which answer ARP with which hardware address, which have
// names. hold() makes every test wait until release(), so a test can stop
// a scan while workers are busy; a tester's cancel() ends its waits at once
// with no answer, as a real echo or ARP wait ends. Tests run on the pool's
// workers; the script is set before the scan. Lock: lock_, a leaf.
#pragma once

#include "discovery/LSAddressProbes.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class ScriptedProbes final : public LSAddressProbes
{
public:
    struct Call
    {
        std::string test;  // "echo", "arp", "name"
        std::uint32_t address = 0;
    };

    // The script, set before the scan.
    std::map<std::uint32_t, int> echoLostBefore;  // answers echo after that many lost requests
    std::map<std::uint32_t, std::string> arpAnswers;
    std::map<std::uint32_t, std::string> names;
    bool icmpAllowed = true;
    // Addresses whose tests never wait, even while holding.
    std::set<std::uint32_t> neverHeld;
    // Only this test ("echo", "arp", "name") waits while holding; empty: all.
    std::string heldTest;

    bool loadIcmp() override;
    void unloadIcmp() override;
    std::string problem() const override { return icmpAllowed ? "" : "No permission to send ICMP echo requests."; }
    std::unique_ptr<LSAddressTester> forWorker() override;

    void hold();
    void release();
    // Waits until n tests are being held.
    bool waitUntilHeld(int n);

    std::vector<Call> calls() const;
    // Echo requests sent to the address (a test of count n sends up to n).
    int echoRequests(std::uint32_t address) const;
    int loads() const;
    int unloads() const;
    // Testers cancelled so far.
    int cancels() const;

    // Called by the testers.
    bool echo(const void* tester, std::uint32_t address, int count);
    std::string arp(const void* tester, std::uint32_t address);
    std::string name(const void* tester, std::uint32_t address);
    void cancel(const void* tester);

private:
    // False when the tester was cancelled: the test gives no answer.
    bool enter(const void* tester, const char* test, std::uint32_t address);
    std::set<const void*> cancelled_;

    mutable std::mutex lock_;
    std::condition_variable changed_;
    bool holding_ = false;
    int held_ = 0;
    int loads_ = 0;
    int unloads_ = 0;
    std::map<std::uint32_t, int> echoRequests_;
    std::vector<Call> calls_;
};
