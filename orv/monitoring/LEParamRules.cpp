#include "monitoring/LEParamRules.h"

#include "common/LCUtils.h"

#include "model/LNEnums.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <limits>

namespace LEParamRules {

namespace {

bool within(long value, Range range)
{
    return value >= range.low && value <= range.high;
}

// A text that is no number at all is named as such: "abc" read as 0 would
// be refused for being too small, which misleads.
std::optional<Fault> numberFault(const Reader& param, const char* key, const char* what)
{
    const std::string text = param(key);
    // None at all reads as 0, which the range then refuses; a number past
    // what a long holds is one, and the range refuses it too.
    if (text.empty() || writtenNumber(text) || writtenPastLong(text))
        return std::nullopt;
    return Fault{key, std::string("The ") + what + " " + quotedValue(text) + " is not a whole number."};
}

// The numbers other kinds' checks read, each of one parameter: a text that
// is no whole number ("0x10", "+80", " 80") was read from its first digits,
// or as 0, and the check then ran with a number nobody wrote.
struct NumberRule
{
    int kind;
    const char* key;
    const char* what;
    Range range;
    bool emptyTaken;  // none at all reads as the kind's own value
};

// Counts, sizes and values to compare with: a negative one is read as the
// checks have always read it (a very large threshold), so only the writing
// is ruled.
constexpr Range kCount{std::numeric_limits<long>::min(), std::numeric_limits<long>::max()};
constexpr Range kPortOrOwn{0, kPort.high};  // 0: the protocol's own port

constexpr NumberRule kNumberRules[] = {
    // The TCP port check has no port of its own to fall back on.
    {MonitorTcp, "serverPort", "port", kPort, false},
    {MonitorHttp, "serverPort", "port", kPort, true},
    {MonitorFtp, "serverPort", "port", kPort, true},
    {MonitorSmtp, "serverPort", "port", kPort, true},
    {MonitorPop3, "serverPort", "port", kPort, true},
    {MonitorImap, "serverPort", "port", kPort, true},
    {MonitorTelnet, "serverPort", "port", kPort, true},
    {MonitorMailRoundTrip, "serverPort", "SMTP port", kPortOrOwn, true},
    {MonitorMailRoundTrip, "serverPortPop", "POP3 port", kPortOrOwn, true},
    {MonitorNntp, "serverPort", "port", kPortOrOwn, true},
    {MonitorDns, "serverPort", "port", kPortOrOwn, true},
    {MonitorEventLog, "value", "number of events", kCount, true},
    {MonitorEventLog, "last", "number of hours", kCount, true},
    {MonitorPerformance, "value", "value", kCount, true},
    {MonitorFileSize, "more", "size", kCount, true},
    {MonitorFileSize, "less", "size", kCount, true},
    {MonitorFileCount, "count", "number of files", kCount, true},
    {MonitorDiskSpace, "value", "amount of space", kCount, true},
    {MonitorFileContent, "value", "number of lines", kCount, true},
};

// The port a TCP or HTTP check connects to comes from its URL when that
// names one; "serverPort" is then not read.
bool portOfRequest(int kind, const Reader& param)
{
    if (kind != MonitorTcp && kind != MonitorHttp)
        return false;
    const int port = urlPort(param("request")).port;
    return port >= kPort.low && port <= kPort.high;
}

std::optional<Fault> numbersFault(int kind, const Reader& param)
{
    for (const NumberRule& rule : kNumberRules) {
        if (rule.kind != kind)
            continue;
        if (std::string(rule.key) == "serverPort" && portOfRequest(kind, param))
            continue;
        const std::string text = param(rule.key);
        if (text.empty() && rule.emptyTaken)
            continue;
        const std::optional<long> number = writtenNumber(text);
        const std::string named = std::string("The ") + rule.what + " " + quotedValue(text);
        if (!number && !text.empty() && !writtenPastLong(text))
            return Fault{rule.key, named + " is not a whole number."};
        if (!number || !within(*number, rule.range))
            return Fault{rule.key, named + " is not a whole number from " + std::to_string(rule.range.low) + " to " +
                                       std::to_string(rule.range.high) + "."};
    }
    return std::nullopt;
}

// An ICMP number once numberFault passed it: written as a number, past
// what a long holds (its bound), or none (0).
long icmpNumber(const std::string& text)
{
    return wholeNumber(text, PastLong::ToBound).value_or(0);
}

std::optional<Fault> icmpFault(const Reader& param)
{
    if (auto fault = numberFault(param, "retryCount", "retry count"))
        return fault;
    if (icmpNumber(param("retryCount")) < kRetryCount.low)
        return Fault{"retryCount", "The retry count must be at least 1."};
    // Read as an int by the check: a larger one would wrap.
    if (icmpNumber(param("retryCount")) > kRetryCount.high)
        return Fault{"retryCount", "The retry count " + quotedValue(param("retryCount")) + " is not a whole number from " +
                                       std::to_string(kRetryCount.low) + " to " + std::to_string(kRetryCount.high) + "."};
    if (auto fault = numberFault(param, "packetSize", "packet size"))
        return fault;
    if (!within(icmpNumber(param("packetSize")), kPacketSize))
        return Fault{"packetSize", "The packet size must be between " + std::to_string(kPacketSize.low) + " and " +
                                       std::to_string(kPacketSize.high) + " bytes."};
    if (auto fault = numberFault(param, "ttl", "TTL"))
        return fault;
    // The request carries one byte of it: 300 would go out as 44.
    if (!within(icmpNumber(param("ttl")), kTtl))
        return Fault{"ttl", "The TTL must be between " + std::to_string(kTtl.low) + " and " +
                                std::to_string(kTtl.high) + "."};
    return std::nullopt;
}

// Texts a check sends as a line of its dialogue: a line break in one would
// let it smuggle commands of its own to the server.
std::optional<Fault> lineFault(const Reader& param, std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        if (holdsLineBreak(param(key)))
            return Fault{key, std::string("Parameter \"") + key + "\" holds a line break."};
    return std::nullopt;
}

std::optional<Fault> eventLogFault(const Reader& param)
{
    const std::string from = param("from");
    if (!from.empty() && !fromSeconds(from))
        return Fault{"from", "The event filter's \"from\" time " + quotedValue(from) + " is not a number of seconds."};
    // A larger number was read as 0 and matched other events.
    const std::string id = param("id");
    if (!id.empty() && !eventId(id))
        return Fault{"id", "The event ID " + quotedValue(id) + " is not a whole number from 0 to " +
                               std::to_string(kEventId.high) + "."};
    return std::nullopt;
}

std::optional<Fault> compareFault(const Reader& param)
{
    // Two empty names would read as the same file and pass for ever; a name
    // of blanks names nothing either.
    if (isBlank(param("first")))
        return Fault{"first", "The first file is not named."};
    if (isBlank(param("second")))
        return Fault{"second", "The second file is not named."};
    return std::nullopt;
}

std::optional<Fault> httpFault(const Reader& param)
{
    if (std::optional<std::string> why = httpUrlFault(param("request")))
        return Fault{"request", *why};
    return std::nullopt;
}

std::optional<Fault> crcFault(const Reader& param)
{
    if (param("what") == "change")
        return std::nullopt;
    // Any other character read as a checksum of 0 and compared with that.
    const std::string value = param("value");
    bool hex = !value.empty() && value.size() <= 8;
    for (char c : value) {
        const bool digit = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        hex = hex && digit;
    }
    if (!hex)
        return Fault{"value", "The CRC32 value " + quotedValue(value) + " is not a hexadecimal number of 1 to 8 digits."};
    return std::nullopt;
}

std::optional<Fault> contentFault(const Reader& param)
{
    if (param("use") != "true")
        return std::nullopt;
    std::string error;
    pcre2_code* code = compileRegex(param("pattern"), error);
    if (code == nullptr)
        return Fault{"pattern", error};
    pcre2_code_free(code);
    return std::nullopt;
}

// The figures the performance check reads, by the word it stores.
constexpr const char* kFigureWords[] = {"cpu", "physical", "virtual", "process", "user"};

std::optional<Fault> performanceFault(const Reader& param)
{
    const std::string what = param("what");
    for (const char* word : kFigureWords)
        if (what == word)
            return std::nullopt;
    return Fault{"what", "The performance figure " + quotedValue(what) +
                             " is none of those the check reads: cpu (CPU load percentage), physical (used "
                             "physical memory percentage), virtual (used virtual memory percentage), process "
                             "(number of processes) or user (number of users)."};
}

std::optional<Fault> kindFault(int kind, const Reader& param)
{
    switch (kind) {
    case MonitorIcmp: return icmpFault(param);
    case MonitorHttp: return httpFault(param);
    case MonitorEventLog: return eventLogFault(param);
    case MonitorFileCompare: return compareFault(param);
    case MonitorFileCrc: return crcFault(param);
    case MonitorFileContent: return contentFault(param);
    case MonitorPerformance: return performanceFault(param);
    case MonitorFtp: return lineFault(param, {"usrName", "usrPassword", "x_usrPassword"});
    case MonitorNntp: return lineFault(param, {"login", "password"});
    case MonitorMailRoundTrip:
        return lineFault(param, {"serverNameSmtp", "from", "to", "subject", "serverNamePop", "loginPop", "passwordPop"});
    case MonitorDns: return lineFault(param, {"compName"});
    default: return std::nullopt;
    }
}

} // namespace

std::optional<Fault> fault(int kind, const Reader& param)
{
    if (auto broken = kindFault(kind, param))
        return broken;
    return numbersFault(kind, param);
}

std::vector<std::string> numberKeys(int kind)
{
    std::vector<std::string> keys;
    for (const NumberRule& rule : kNumberRules)
        if (rule.kind == kind)
            keys.emplace_back(rule.key);
    return keys;
}

bool holdsLineBreak(const std::string& text)
{
    for (std::size_t at = 0; at < text.size(); ++at)
        if (lineBreakAt(text, at) != 0)
            return true;
    return false;
}

bool isBlank(const std::string& text)
{
    return text.find_first_not_of(" \t") == std::string::npos;
}

std::optional<long> eventId(const std::string& text)
{
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const long long value = std::stoll(text);
    if (value > kEventId.high)
        return std::nullopt;
    return static_cast<long>(value);
}

std::optional<std::string> httpUrlFault(const std::string& url)
{
    for (const char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == '\x7f')
            return "The URL holds a blank or a control character: a request line cannot carry it.";
    if (url.empty() || url[0] == '/')
        return std::nullopt;
    const std::string shown = "The URL " + quotedValue(url) + " ";
    const std::size_t partEnd = url.find_first_of("/?#");
    std::size_t hostBegin = 0;
    if (const std::size_t scheme = url.find("://"); scheme != std::string::npos && scheme < partEnd) {
        std::string name = url.substr(0, scheme);
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name != "http")
            return shown + "does not begin with http://: the HTTP check speaks plain HTTP only.";
        hostBegin = scheme + 3;
    }
    const std::size_t hostEnd = std::min(url.find_first_of("/?#", hostBegin), url.size());
    const std::string host = url.substr(hostBegin, hostEnd - hostBegin);
    if (host.find('@') != std::string::npos)
        return shown + "names a user: the HTTP check sends no user name or password.";
    // The port follows the host; a bracketed address has colons of its own.
    std::size_t colon = host.find(':');
    if (!host.empty() && host[0] == '[') {
        const std::size_t close = host.find(']');
        if (close == std::string::npos)
            return shown + "opens a bracket around its address and does not close it.";
        colon = close + 1 < host.size() ? close + 1 : std::string::npos;
        if (colon != std::string::npos && host[colon] != ':')
            return shown + "has text after the bracketed address that is not a port.";
    }
    if (colon == std::string::npos)
        return std::nullopt;
    const std::string port = host.substr(colon + 1);
    const bool digits = !port.empty() && port.size() <= 5 && port.find_first_not_of("0123456789") == std::string::npos;
    const long value = digits ? std::stol(port) : 0;
    if (value < 1 || value > 65535)
        return shown + "names the port " + quotedValue(port) + ", which is not a port from 1 to 65535.";
    return std::nullopt;
}

std::optional<int> portNumber(const std::string& text)
{
    const std::optional<long> number = writtenNumber(text);
    if (!number || !within(*number, kPort))
        return std::nullopt;
    return static_cast<int>(*number);
}

std::uint32_t threshold(const std::string& text)
{
    const long number = writtenNumber(text).value_or(0);
    return static_cast<std::uint32_t>(std::clamp<long>(number, 0, std::numeric_limits<std::uint32_t>::max()));
}

std::optional<std::int64_t> fromSeconds(const std::string& text)
{
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0')
        return std::nullopt;
    return value;
}

pcre2_real_code_8* compileRegex(const std::string& pattern, std::string& error)
{
    int code = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                         PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &code, &offset, nullptr);
    if (compiled == nullptr)
        error = regexErrorText(code, offset);
    return compiled;
}

std::string regexErrorText(int code, std::size_t offset)
{
    PCRE2_UCHAR text[256];
    if (pcre2_get_error_message(code, text, sizeof text) < 0)
        std::snprintf(reinterpret_cast<char*>(text), sizeof text, "error %d", code);
    std::string out = "Regular expression: ";
    out += reinterpret_cast<const char*>(text);
    if (offset != std::string::npos)
        out += " at offset " + std::to_string(offset);
    return out + ".";
}

} // namespace LEParamRules
