/*
 * Converts between dotted quads and host-order numbers, counts the distinct addresses a set of
 * ranges covers, and orders address texts. rangeTotal merges the list's ranges with the new one by
 * sorting them and walking them with a high-water mark.
 */
#include "discovery/LSIPRange.h"

#include <arpa/inet.h>

#include <algorithm>

namespace LSAddress {

bool parse(const std::string& text, std::uint32_t& value)
{
    // inet_pton takes exactly four decimal fields of 0 to 255, unlike
    // inet_addr, which reads "10.1" and octal.
    in_addr address{};
    // inet_pton returns 1 only on success, 0 for malformed text.
    if (::inet_pton(AF_INET, text.c_str(), &address) != 1)
        return false;
    // Host order makes numeric comparison follow address order.
    value = ntohl(address.s_addr);
    return true;
}

std::string text(std::uint32_t value)
{
    in_addr address{};
    address.s_addr = htonl(value);
    char buffer[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address, buffer, sizeof buffer);
    return buffer;
}

long rangeTotal(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& ranges, std::uint32_t start,
                std::uint32_t end)
{
    std::vector<std::pair<std::uint32_t, std::uint32_t>> all;
    for (const auto& [c, f] : ranges) {
        // The three collision cases. A new [5, 20] beside [1, 10] starts inside it and gives -1,
        // while a new [10, 20] only shares address 10 and passes.
        if ((c >= start && c < end) || (start >= c && start < f) || (c == start && f == end))
            return -1;
        all.emplace_back(c, f);
    }
    all.emplace_back(start, end);
    std::sort(all.begin(), all.end());
    // Ranges may share end addresses; each address counts once.
    long total = 0;
    bool any = false;
    std::uint32_t covered = 0;  // highest address counted so far
    for (const auto& [c, f] : all) {
        // A reversed range counts nothing.
        if (f < c)
            continue;
        // Sorting by start lets covered mark every address already counted. With [1, 10] and [10,
        // 20], the first adds 10 and sets covered to 10. The second starts at 10, which is at most
        // covered, so counting begins at 11 and adds 10, for a total of 20.
        const std::uint32_t from = any && c <= covered ? covered + 1 : c;
        // A range lying wholly inside what is already counted adds nothing and leaves covered as
        // it is.
        if (any && f <= covered)
            continue;
        total += static_cast<long>(f - from) + 1;
        covered = f;
        any = true;
    }
    return total;
}

bool lessByAddress(const std::string& a, const std::string& b)
{
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    const bool okA = parse(a, x);
    const bool okB = parse(b, y);
    // When only one text parses, that one sorts first.
    if (okA != okB)
        return okA;
    // Neither parses: plain text order.
    if (!okA)
        return a < b;
    return x < y;
}

} // namespace LSAddress
