/*
 * Tests the address helpers of LSAddress: strict parsing of dotted IPv4 text with a round trip
 * back to text, the count of distinct addresses that a new range adds to stored ones, and numeric
 * ordering of address strings.
 */
#include "discovery/LSIPRange.h"

#include "support/AddressText.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(LSIPRange, ParsesOnlyFourDecimalFields)
{
    struct Case { const char* text; bool ok; std::uint32_t value; };
    const Case cases[] = {
        {"10.0.0.1", true, 0x0A000001u}, {"255.255.255.255", true, 0xFFFFFFFFu}, {"0.0.0.0", true, 0},
        {"10.1", false, 0}, {"256.0.0.1", false, 0}, {"10.0.0.1 ", false, 0}, {"", false, 0}, {"a.b.c.d", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::uint32_t value = 0;
        EXPECT_EQ(LSAddress::parse(c.text, value), c.ok);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
            EXPECT_EQ(LSAddress::text(value), c.text);
        }
    }
}

TEST(LSIPRange, RangeTotalCountsDistinctAddressesAndRefusesCollisions)
{
    using Ranges = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    struct Case { const char* name; Ranges list; std::string start; std::string end; long total; };
    const Case cases[] = {
        {"inside a stored range", {{ip("192.168.1.100"), ip("192.168.1.200")}}, "192.168.1.1", "192.168.1.254", -1},
        {"next /24", {{ip("192.168.1.0"), ip("192.168.1.255")}}, "192.168.2.0", "192.168.2.255", 512},
        {"same two ends", {{ip("10.0.0.1"), ip("10.0.0.9")}}, "10.0.0.1", "10.0.0.9", -1},
        {"shares an end", {{ip("10.1.2.0"), ip("10.1.2.3")}}, "10.1.2.3", "10.1.2.6", 7},
        {"5000 alone", {}, "10.0.0.1", LSAddress::text(ip("10.0.0.1") + 4999), 5000},
        {"5001 alone", {}, "10.0.0.1", LSAddress::text(ip("10.0.0.1") + 5000), 5001},
        {"single", {}, "10.0.0.1", "10.0.0.1", 1},
        {"contained in a stored one, same end", {{ip("10.0.0.5"), ip("10.0.0.10")}}, "10.0.0.10", "10.0.0.10", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LSAddress::rangeTotal(c.list, ip(c.start), ip(c.end)), c.total);
    }
}

TEST(LSIPRange, AddressesSortAsNumbers)
{
    std::vector<std::string> list = {"192.168.0.10", "10.0.0.9", "192.168.0.1", "192.168.0.2"};
    // lessByAddress compares the numbers, so .10 sorts after .2, where plain string order would
    // put it first.
    std::sort(list.begin(), list.end(), LSAddress::lessByAddress);
    EXPECT_EQ(list, (std::vector<std::string>{"10.0.0.9", "192.168.0.1", "192.168.0.2", "192.168.0.10"}));
}

} // namespace
