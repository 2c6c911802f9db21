// The pure rules of the monitor property dialog: the interval and time-out
// slider grids, the time-out clamp, the TCP port text, the service name cut
// from a list entry, the comparison words, the pattern menu and the help
// topic of each page. No Qt; any thread.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace MonitorPropRules {

// A slider position's value: the number shown with its unit letter
// ('s', 'm' or 'h') and the value in seconds.
struct SliderValue
{
    int number;
    char unit;
    int seconds;
};

constexpr int kIntervalPositions = 51;
constexpr int kTimeoutPositions = 33;

// Interval slider, positions 1..51: 5..55 s, 1..55 m, 1..24 h.
SliderValue intervalAt(int position);
// The position that shows `seconds` (rounded down onto the grid).
int intervalPosition(int seconds);

// Time-out slider, positions 1..33: 1..50 s, 1..60 m.
SliderValue timeoutAt(int position);
int timeoutPosition(int seconds);

// The time-out Apply stores: below the interval; else interval - 5, at most
// 3600 and at least 1 (a zero time-out would fail every check at once).
int clampTimeout(int intervalSeconds, int timeoutSeconds);

// The TCP port list: row texts and their ports.
struct TcpPortRow
{
    const char* text;
    int port;
};
extern const std::array<TcpPortRow, 15> kTcpPorts;
// The row whose port is `port`, -1 for none.
int tcpRowOfPort(int port);
// The port text Apply writes for the list's text and selected row (-1
// none): the selected row's port while the list shows that row's text,
// else the text as it stands, for OK to take or refuse by the check's own
// rule (LEParamRules::portNumber). Nothing is trimmed or read from its
// first digits: " +080 " is written, and refused, as typed.
std::string tcpPortFromText(const std::string& text, int selectedRow);

// A port typed in a port field, by the check's rule: its decimal digits
// alone, 1 to 65535, as the number is written; nothing for any other text
// (blanks, signs, leading zeros, letters, a number out of range).
std::optional<int> portFromText(const std::string& text);

// A file or folder name of the file kinds: a path below the device's
// root that stays inside its share (no "." or ".." part, with "/" or "\"
// between parts) and holds no control character. An empty name passes here:
// Apply's own check asks for one.
bool isFileNameInsideShare(const std::string& name);

// A service box text: an entry "name [display name]" gives the name alone;
// any other text (no blank right before its first "[") is kept whole.
std::string serviceNameFromText(const std::string& text);

// The comparison lists ">=", "<=", "=", "<>" and their stored words.
extern const std::array<const char*, 4> kComparisonTexts;
extern const std::array<const char*, 4> kComparisonWords;
// The row of a stored word: "more", "less", "equal" their rows, anything else "<>".
int comparisonRow(const std::string& word);

// The file-content page's pattern menu: three submenus of items whose
// caption ends ": " and the text the item inserts.
struct PatternMenu
{
    const char* title;
    std::vector<const char*> items;
};
extern const std::array<PatternMenu, 3> kPatternMenus;
// What an item inserts: the caption's text from two characters after its
// first ":" to the end; nothing for a caption without ":".
std::optional<std::string> patternInsertion(const std::string& caption);

// The help topic of a dialog page (0 common, 1 actions, 2 authorization,
// 3 + kind-list row); no topic for the group rows' empty pages and the
// pages that are never shown.
struct HelpTopic
{
    std::string topic;
    std::string anchor;
};
std::optional<HelpTopic> helpTopicOfPage(int page);

} // namespace MonitorPropRules
