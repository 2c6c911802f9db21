// How often a text occurs in another (overlapping ones included), for tests
// that count records, rows or notices in what a program wrote.
#pragma once

#include <cstddef>
#include <string>

inline std::size_t occurrences(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}
