// One address range of the discovery wizard, as its range list shows it,
// and the address arithmetic the wizard and the scan share. Any thread; the
// wizard's list owns each range.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct LSIPRange
{
    std::string start;  // dotted quads
    std::string end;
};

namespace LSAddress {

// A dotted quad as a number in host byte order; false for any other text.
bool parse(const std::string& text, std::uint32_t& value);
std::string text(std::uint32_t value);
// Last octet 0 or 255: never probed.
inline bool isNetworkOrBroadcast(std::uint32_t value)
{
    return (value & 0xFF) == 0 || (value & 0xFF) == 0xFF;
}

// The most addresses one scan may hold, counted once each over all ranges.
constexpr long kMaxAddresses = 5000;

// For a new range [start, end] next to the ranges of the list: -1 when it
// collides with one of them (starts inside it, contains its start, or has
// the same two ends; ranges that only share an end address do not
// collide); otherwise the number of distinct addresses of the list and the
// new range together.
long rangeTotal(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& ranges, std::uint32_t start,
                std::uint32_t end);

// a before b as addresses (texts that are no address sort after those that are).
bool lessByAddress(const std::string& a, const std::string& b);

} // namespace LSAddress
