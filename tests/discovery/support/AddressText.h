// An IPv4 address in the tests' own words: the dotted text, parsed as the
// wizard parses it, and a failed expectation when it does not parse.
#pragma once

#include "discovery/LSIPRange.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

inline std::uint32_t ip(const std::string& text)
{
    std::uint32_t value = 0;
    EXPECT_TRUE(LSAddress::parse(text, value)) << text;
    return value;
}
