#include "platform/HostAddress.h"

#include <gtest/gtest.h>

#include <string>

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

} // namespace
