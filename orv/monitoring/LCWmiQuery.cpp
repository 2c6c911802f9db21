/*
 * Answers a narrow WMI-style "SELECT ... FROM ..." query from this computer's own performance
 * figures. `execute()` first makes sure the server names this computer, then parses the query,
 * reads the asked figures through `platform::HostPerformance` and stores them in `values_`.
 * `getValue()` reads that map only while `active_` is set. `fail()` and `close()` both clear
 * `active_` and the values, so a failed or closed query always reads 0.
 */
#include "monitoring/LCWmiQuery.h"

#include "platform/HostPerformance.h"
#include "platform/SystemServices.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

// WMI's own codes for a query it cannot parse and a class it does not know.
const unsigned kInvalidQuery = 0x80041017u;
const unsigned kInvalidClass = 0x80041010u;

// Used only on the SELECT and FROM keywords; property and class names stay case-sensitive.
std::string upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// Formats a code in hex into a 100-byte buffer, truncating anything longer.
std::string codeText(const char* format, unsigned code)
{
    char text[100];
    std::snprintf(text, sizeof text, format, code);
    return text;
}

// Keeps the low 32 bits, so a figure of 2^32 KB or more wraps.
uint32_t low32(uint64_t v)
{
    return static_cast<uint32_t>(v);
}

} // namespace

LCWmiQuery::LCWmiQuery(const std::string& server, const std::string& user, const std::string& password)
    : server_(server), user_(user), password_(password)
{
}

LCWmiQuery::~LCWmiQuery() = default;

bool LCWmiQuery::fail(const std::string& text)
{
    active_ = false;
    values_.clear();
    errorText_ = text;
    return false;
}

bool LCWmiQuery::execute(const std::string& query)
{
    values_.clear();
    // "\\host\" becomes "host"; an empty server or one of backslashes only means this computer.
    const size_t first = server_.find_first_not_of('\\');
    const std::string host =
        first == std::string::npos ? std::string() : server_.substr(first, server_.find_last_not_of('\\') - first + 1);
    if (!host.empty() && !platform::isThisComputer(host))
        return fail("Performance figures of another computer (" + host
                    + ") cannot be read here: only this computer's are available.");

    // "SELECT a, b FROM Class", keywords in any letter case.
    std::istringstream in(query);
    std::string word;
    std::vector<std::string> properties;
    std::string className;
    if (!(in >> word) || upper(word) != "SELECT")
        return fail(codeText("Query failed (0x%X).", kInvalidQuery));
    bool sawFrom = false;
    // Commas may touch either word: "a, b", "a ,b" and "a,b" all give a and b, and empty items
    // from ",," are dropped.
    while (in >> word) {
        if (upper(word) == "FROM") {
            sawFrom = true;
            break;
        }
        std::string item;
        std::istringstream parts(word);
        while (std::getline(parts, item, ','))
            if (!item.empty())
                properties.push_back(item);
    }
    // Exactly one word may follow FROM, so a WHERE clause or a missing class fails as an invalid
    // query.
    if (!sawFrom || properties.empty() || !(in >> className) || (in >> word))
        return fail(codeText("Query failed (0x%X).", kInvalidQuery));

    const std::set<std::string> wanted(properties.begin(), properties.end());
    auto asks = [&](const char* name) { return wanted.count(name) != 0; };
    try {
        // Construction and each read may throw `std::runtime_error`; its text becomes the error
        // text.
        const platform::HostPerformance host;
        if (className == "Win32_Processor") {
            if (asks("LoadPercentage"))
                values_["LoadPercentage"] = host.cpuLoadPercent();
        } else if (className == "Win32_OperatingSystem") {
            // Asking for any one memory figure stores all four from a single read.
            if (asks("TotalVisibleMemorySize") || asks("FreePhysicalMemory") || asks("TotalVirtualMemorySize")
                || asks("FreeVirtualMemory")) {
                const platform::MemoryFigures m = host.memory();
                values_["TotalVisibleMemorySize"] = low32(m.memTotal);
                values_["FreePhysicalMemory"] = low32(m.memAvailable);
                // Virtual memory is physical memory and swap together.
                values_["TotalVirtualMemorySize"] = low32(m.memTotal + m.swapTotal);
                values_["FreeVirtualMemory"] = low32(m.memAvailable + m.swapFree);
            }
            if (asks("NumberOfProcesses"))
                values_["NumberOfProcesses"] = host.processCount();
            if (asks("NumberOfUsers"))
                values_["NumberOfUsers"] = host.userCount();
        } else {
            // Any class name other than these two, including a different letter case, is unknown.
            return fail(codeText("Query failed (0x%X).", kInvalidClass));
        }
    } catch (const std::runtime_error& e) {
        return fail(e.what());
    }
    // Set only after every asked figure was read.
    active_ = true;
    return true;
}

uint32_t LCWmiQuery::getValue(const std::string& property) const
{
    // Also 0 for a property that was not asked for, or that the class does not have.
    if (!active_)
        return 0;
    const auto it = values_.find(property);
    return it == values_.end() ? 0 : it->second;
}

void LCWmiQuery::close()
{
    active_ = false;
    values_.clear();
}
