// Small text, time and system helpers shared by the whole program. No state,
// no lock: any thread, except durationText's language lookup (GUI thread in
// the program; safe elsewhere too).
#pragma once

#include "platform/SystemTime.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class LCLanguage;

// The number behind the first ':' that is directly followed by a digit
// ("http://host:8080/x" gives 8080); 0 when there is none, and 0 for a
// number beyond the 32-bit range (it names no port either).
int portFromAddress(std::string text);

// The port a URL's host part names: in "http://user@host:8080/a:1?t=10:30"
// the ":8080", never a colon of the scheme, the user, the path or the
// query. `begin`/`end` span the ':' and its digits (both npos when there is
// none, as for a URL that begins with "/"); `port` is their value, 0 when
// there is none or it lies beyond the 32-bit range.
struct UrlPort
{
    std::size_t begin = std::string::npos;
    std::size_t end = std::string::npos;
    int port = 0;
};
UrlPort urlPort(const std::string& url);

// True when the address text equals one of this computer's interface
// addresses; false when none does or they cannot be listed. The list is at
// most a second old. Any thread.
bool isLocalAddress(const std::string& address);

// The decimal number at the start of a text: leading blanks and tabs, an
// optional sign, then digits up to the first other character; 0 when there
// are no digits. A value beyond the 32-bit range reads as the nearest end of
// it, so a huge figure never wraps into a small or negative one.
int leadingNumber(const std::string& text);

// What wholeNumber makes of a number past what a long holds.
enum class PastLong {
    Refused,  // no number
    ToBound,  // the bound on its side (LONG_MIN or LONG_MAX)
};

// A decimal number written whole: a sign, digits and nothing else;
// nothing for any other text. A number past what a long holds is none, or
// with PastLong::ToBound the bound on its side, for a caller that only
// needs to know where it lies (a field stepping to its nearest bound).
std::optional<long> wholeNumber(const std::string& text, PastLong past = PastLong::Refused);

// A whole number written as a number field writes it: a minus sign for a
// negative one, digits without a leading zero, nothing else (no plus sign,
// no blank, no group separator); nothing for any other text. The one rule
// of every number read from a stored text: a project's settings, a
// check's parameters, an action's.
std::optional<long> writtenNumber(const std::string& text);

// True when `text` is written as writtenNumber takes a number (a minus
// sign, digits without a leading zero) but is past what a long holds: a
// number, only out of every range.
bool writtenPastLong(const std::string& text);

// "<name> [<display name>]" for each service of the machine, as the service
// pickers list them; empty for a machine we cannot ask (see SystemServices.h).
std::vector<std::string> serviceItems(const std::string& machine);

// The system's text for an errno code on one line (line ends become blanks).
std::string systemErrorText(int code);

// At most `limit` bytes of a UTF-8 text, never cut inside a character.
std::string cutUtf8(std::string text, std::size_t limit);

// The length in bytes of the line break that begins at `at` in UTF-8
// `text`, 0 for none: a line feed, a carriage return, a vertical tab, a
// form feed, a next line (U+0085), a line separator (U+2028) or a
// paragraph separator (U+2029). The one list of what breaks a line.
std::size_t lineBreakAt(const std::string& text, std::size_t at);

// `text` with each line break of every kind (lineBreakAt) a blank.
std::string linesAsBlanks(const std::string& text);

// The length in bytes of the bidirectional control character that begins
// at `at` in UTF-8 `text`, 0 for none: the marks U+200E, U+200F and U+061C,
// the embeddings and overrides U+202A to U+202E and the isolates U+2066 to
// U+2069. Each reorders the text around it where it is shown.
std::size_t bidiControlAt(const std::string& text, std::size_t at);

// A text from outside (a name, a file name, a result) as a part of a
// sentence the program composes with words of its own: each of its lines
// between FSI (U+2068) and PDI (U+2069), with every embedding, override or
// isolate it opens closed within the line and each close of nothing it
// holds dropped. So the words after it read in their own order whatever it
// holds. A text with no right-to-left letter or number and no
// bidirectional control (plain Latin) stays as it is.
std::string isolatedPart(const std::string& text);

// A sentence of the program's words around one text from outside (a path,
// a name), the three kept apart: where room is short, that text is cut,
// never the words around it.
struct TextAround
{
    std::string before;
    std::string part;  // as it is, not yet isolated
    std::string after;
    // The sentence, the part isolated as isolatedPart isolates it.
    std::string whole() const { return before + isolatedPart(part) + after; }
};

// A peer's, a run's or a user's text for a log line: every line break
// (lineBreakAt) and every other control character becomes a blank, a
// bidirectional control (bidiControlAt) is written as its code ("<U+202E>")
// so it cannot reorder the line, and a text longer than `limit` bytes is
// cut there (never inside a UTF-8 character) and ends in "...".
std::string logLineText(std::string text, std::size_t limit);

// The characters of a value a refusal quotes at most.
inline constexpr std::size_t kQuotedValueChars = 80;
// A value as a refusal or an error shows it, whatever its length: on one
// line (every line break, and every other control character, a blank) and
// at most kQuotedValueChars characters of it, then "\u2026", isolated as
// isolatedPart. The reason around it stays whole and in its own order, and
// a box saying it stays as small as its words.
std::string shownValue(const std::string& text);
// The same between double quotes: "value".
std::string quotedValue(const std::string& text);

// Replaces every `c` by `replacement`; nothing for a null replacement. The
// search goes on behind each replacement, so one holding `c` cannot loop.
void replaceAll(std::string& text, char c, const char* replacement);

// A duration in the words of the current language ("MainWordDay", "Hour",
// "Minute", "Second" behind their numbers): days, hours and minutes that are
// not 0, each followed by a blank; with seconds, the seconds without a
// trailing blank unless they are 0 behind other parts; without seconds,
// under a minute reads "< 1" and the minute word.
std::string durationText(std::uint32_t seconds, bool withSeconds);
std::string durationText(std::uint32_t seconds, bool withSeconds, const LCLanguage& language);

// "yyyy-mm-dd hh:mm:ss": one fixed, locale-independent form, so logs and
// exports read the same on every machine.
std::string dateTimeText(const platform::SystemTime& time);
