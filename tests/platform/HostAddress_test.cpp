#include "platform/HostAddress.h"

#include "HeldLookup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace {

// Lookups that need no name server: a dotted address, the hosts file's
// localhost, and nothing at all.
TEST(HostAddress, GivesTheFirstIPv4AddressAsDottedText)
{
    struct Case
    {
        const char* host;
        const char* address;
    };
    const Case kCases[] = {
        {"127.0.0.1", "127.0.0.1"},
        {"10.1.2.3", "10.1.2.3"},
        {"localhost", "127.0.0.1"},
        {"", ""},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(platform::firstIPv4Address(c.host), c.address) << c.host;
}

TEST(HostAddress, OnlyADottedQuadIsNumeric)
{
    struct Case
    {
        const char* text;
        const char* address;
    };
    const Case kCases[] = {
        {"192.168.0.1", "192.168.0.1"}, {"0.0.0.0", "0.0.0.0"}, {"255.255.255.255", "255.255.255.255"},
        {"256.1.1.1", ""},              {"10.1.1", ""},         {"010.1.1.1", ""},
        {"localhost", ""},              {" 10.1.1.1", ""},      {"", ""},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(platform::numericIPv4Address(c.text), c.address) << c.text;
}

// The name server's answer, when it comes within the limit; a dotted
// address and a stopped lookup never ask it.
TEST(BoundedLookup, GivesTheAnswerAndAsksNoNameServerForADottedAddress)
{
    HeldLookup names(std::map<std::string, std::string>{{"server.test", "10.0.0.7"}});
    const platform::BoundedLookup::Lookup ask = [&names](const std::string& host) { return names.lookup(host); };
    platform::BoundedLookup lookup;
    EXPECT_EQ(lookup.run("server.test", std::chrono::seconds(60), ask), "10.0.0.7");
    EXPECT_EQ(lookup.run("unknown.test", std::chrono::seconds(60), ask), "");
    EXPECT_EQ(names.answered(), 2);
    EXPECT_EQ(lookup.run("10.1.2.3", std::chrono::seconds(60), ask), "10.1.2.3");
    EXPECT_EQ(names.answered(), 2) << "a dotted address went to the name server";
    lookup.stop();
    EXPECT_TRUE(lookup.stopped());
    EXPECT_EQ(lookup.run("server.test", std::chrono::seconds(60), ask), "");
    EXPECT_EQ(lookup.run("10.1.2.3", std::chrono::seconds(60), ask), "");
    EXPECT_EQ(names.answered(), 2) << "a stopped lookup went to the name server";
}

// A name server that never answers holds a run no longer than its limit,
// and not at all once stopped from another thread. The lookup is left on
// its own thread, which outlives the run and its owner, and ends when the
// name server lets it go.
TEST(BoundedLookup, AHungLookupIsEndedByItsLimitOrAStop)
{
    HeldLookup names(std::map<std::string, std::string>{{"server.test", "10.0.0.7"}});
    const platform::BoundedLookup::Lookup ask = [&names](const std::string& host) { return names.lookup(host); };
    struct Case
    {
        const char* name;
        bool stop;  // else the limit
    };
    const Case kCases[] = {{"stopped", true}, {"limit passed", false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const int answeredBefore = names.answered();
        names.hold(1, std::chrono::seconds(60));
        auto lookup = std::make_unique<platform::BoundedLookup>();
        std::string address = "not run";
        std::thread run([&] {
            address = lookup->run("server.test", c.stop ? std::chrono::hours(1) : std::chrono::milliseconds(200), ask);
        });
        ASSERT_TRUE(names.waitUntilHeld(1));
        if (c.stop)
            lookup->stop();
        run.join();
        EXPECT_EQ(address, "");
        // Still held: the run did not wait for it.
        EXPECT_EQ(names.answered(), answeredBefore);
        EXPECT_FALSE(names.overheld());
        // Its owner goes first; the late answer touches nothing of it.
        lookup.reset();
        names.release();
        while (names.answered() == answeredBefore)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace
