// The rules a monitor's parameters must meet for its check to run at all.
// A check that finds one broken ends black with the rule's text; the monitor
// dialog refuses the same input at OK with the same text, so what OK takes
// is what the check can run. No Qt, no lock; any thread.
#pragma once

#include "common/LCUtils.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

struct pcre2_real_code_8;

namespace LEParamRules {

// The whole numbers a parameter may hold, both ends included.
struct Range
{
    long low;
    long high;
};
// ICMP: requests per check, their time to live and their bytes of data.
constexpr Range kRetryCount{1, std::numeric_limits<int>::max()};
constexpr Range kTtl{1, 255};
constexpr Range kPacketSize{0, 8191};
// A port a check connects to.
constexpr Range kPort{1, 65535};
// The event filter's ID: the check reads a larger number as 0.
constexpr Range kEventId{0, std::numeric_limits<int>::max()};

// The parameter that breaks a rule, and why, in the words of the check.
struct Fault
{
    std::string key;
    std::string text;
};

// Reads one parameter of the monitor; a missing one reads "".
using Reader = std::function<std::string(const std::string& key)>;

// The first broken rule of a monitor of `kind`, its parameters read through
// `param` (only those the kind's check reads, in its order); nothing when
// the check can run. Kinds without rules always pass.
std::optional<Fault> fault(int kind, const Reader& param);

// The parameters of a monitor of `kind`, besides the ICMP ones, that its
// check reads as whole numbers, each under fault()'s rule.
std::vector<std::string> numberKeys(int kind);

// True when `text` (UTF-8) cannot stand on one line: it holds a line feed,
// a carriage return, a vertical tab, a form feed, a next line (U+0085), a
// line separator (U+2028) or a paragraph separator (U+2029). The one rule
// for a line break of every one-line parameter and field.
bool holdsLineBreak(const std::string& text);

// True for a text of blanks only, or none: a name of blanks names nothing.
bool isBlank(const std::string& text);

// The event filter's ID: decimal digits of a number within kEventId, and
// nothing else; nothing for any other text.
std::optional<long> eventId(const std::string& text);

// Why the HTTP check cannot send the URL as it was typed: a blank or a
// control character, a scheme other than http, a user part, or a port that
// is not 1 to 65535 (the check would go to the service port instead);
// nothing when it can. An empty URL asks for the device's "/".
std::optional<std::string> httpUrlFault(const std::string& url);

// The one number rule (common/LCUtils.h): wholeNumber, writtenNumber.
using ::PastLong;
using ::wholeNumber;
using ::writtenNumber;

// A port written as writtenNumber takes it, from 1 to 65535; nothing for any
// other text. The one rule of every port field and stored port.
std::optional<int> portNumber(const std::string& text);

// A threshold the Windows kinds compare a count with, by the number rule:
// a negative number as 0, one past 32 bits as the largest; 0 for none (the
// kind's rules refuse any other text before its check begins).
std::uint32_t threshold(const std::string& text);

// The event filter's "from": a whole decimal number of seconds and nothing
// else; nothing for any other text.
std::optional<std::int64_t> fromSeconds(const std::string& text);

// A pattern compiled as the file-content check matches it (UTF-8, lines that
// are not valid UTF-8 still searched); null with `error` set to the reason
// when it does not compile. The caller frees it (pcre2_code_free).
pcre2_real_code_8* compileRegex(const std::string& pattern, std::string& error);
// PCRE2's text for an error code, and where in the pattern it lies
// (`offset` npos: nowhere).
std::string regexErrorText(int code, std::size_t offset = std::string::npos);

} // namespace LEParamRules
