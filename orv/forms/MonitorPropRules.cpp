/*
 * Converts slider positions to shown values and seconds, and back, for the interval and time-out
 * sliders, and holds the other pure rules of the monitor property dialog. Each `…At` function
 * clamps its position and builds a `SliderValue`. Its `…Position` partner rounds seconds down onto
 * the same grid. The TCP, comparison and pattern helpers read the constant tables defined here,
 * and the help topic comes from the page number alone.
 */
#include "forms/MonitorPropRules.h"

#include "monitoring/LEParamRules.h"

#include <algorithm>
#include <cctype>
#include <climits>

namespace MonitorPropRules {

SliderValue intervalAt(int position)
{
    // Any position outside 1..51 is treated as the nearest end, so 0 shows 5 s and 99 shows 24 h.
    const int p = std::clamp(position, 1, kIntervalPositions);
    // Positions 1..11 count in steps of 5 s: 11 gives 55 s.
    if (p <= 11)
        return {p * 5, 's', p * 5};
    if (p <= 27) {
        const int r = p - 11;
        // The first five minute positions count single minutes, then steps of five follow: p = 18
        // gives r = 7 and (7 - 5) * 5 = 10 m.
        const int minutes = r <= 5 ? r : (r - 5) * 5;
        return {minutes, 'm', minutes * 60};
    }
    // Positions 28..51 are whole hours: 28 gives 1 h, 51 gives 24 h.
    const int hours = p - 27;
    return {hours, 'h', hours * 3600};
}

int intervalPosition(int seconds)
{
    if (seconds <= 5)
        return 1;
    if (seconds >= 86400)
        return kIntervalPositions;
    // Up to a minute, one position per 5 s: 60 s gives 12, which intervalAt shows as 1 m.
    if (seconds <= 60)
        return seconds / 5;
    if (seconds <= 3600) {
        const int m = seconds / 60;
        // 600 s gives m = 10 and 11 + 2 + 5 = 18, which is 10 m again; 300 s gives 17.
        return m < 5 ? 11 + m : 11 + m / 5 + 5;
    }
    // Seconds between whole hours round down: 5400 s gives 28, which is 1 h.
    return 27 + seconds / 3600;
}

SliderValue timeoutAt(int position)
{
    const int p = std::clamp(position, 1, kTimeoutPositions);
    // Positions 1..15 count seconds and positions 16..33 count minutes, with v starting from 0 at
    // position 16.
    int v = p < 16 ? p : p - 16;
    if (v == 0)
        v = 1;
    // Above 5 the grid steps by five: position 10 gives 25 s, and position 26 (v = 10) gives 25 m.
    if (v > 5)
        v = (v - 5) * 5;
    if (p < 16)
        return {v, 's', v};
    return {v, 'm', v * 60};
}

int timeoutPosition(int seconds)
{
    if (seconds <= 1)
        return 1;
    if (seconds >= 3600)
        return kTimeoutPositions;
    if (seconds <= 60)
        return seconds < 5 ? seconds : seconds / 5 + 5;
    const int m = seconds / 60;
    // 600 s gives m = 10 and 16 + 2 + 5 = 23, which is v = 7, so 10 m.
    return m < 5 ? 16 + m : 16 + m / 5 + 5;
}

int clampTimeout(int intervalSeconds, int timeoutSeconds)
{
    // A time-out under the interval is kept as it is.
    if (timeoutSeconds < intervalSeconds)
        return timeoutSeconds;
    // Otherwise the time-out is set 5 s under the interval: interval 60 with time-out 90 gives 55,
    // and interval 3 gives 1.
    return std::clamp(intervalSeconds - 5, 1, 3600);
}

const std::array<TcpPortRow, 15> kTcpPorts = {{
    {"Echo (7)", 7}, {"FTP (21)", 21}, {"Telnet (23)", 23}, {"SMTP (25)", 25},
    {"Time (37)", 37}, {"DNS (53)", 53}, {"Gopher (70)", 70}, {"HTTP (80)", 80},
    {"POP3 (110)", 110}, {"NNTP (119)", 119}, {"NetBIOS Name Service (137)", 137},
    {"IMAP (143)", 143}, {"LDAP (389)", 389}, {"HTTPS (443)", 443}, {"WINS (1512)", 1512},
}};

int tcpRowOfPort(int port)
{
    // The list is searched in order and the first row with that port wins.
    for (size_t i = 0; i < kTcpPorts.size(); ++i)
        if (kTcpPorts[i].port == port)
            return static_cast<int>(i);
    return -1;
}

std::string tcpPortFromText(const std::string& text, int selectedRow)
{
    // The text must equal the row's caption exactly, so row 7 with "HTTP (80)" gives "80". A row
    // of -1, or one past the table, keeps the text.
    if (selectedRow >= 0 && selectedRow < static_cast<int>(kTcpPorts.size()) && text == kTcpPorts[selectedRow].text)
        return std::to_string(kTcpPorts[selectedRow].port);
    return text;
}

std::optional<int> portFromText(const std::string& text)
{
    return LEParamRules::portNumber(text);
}

bool isFileNameInsideShare(const std::string& name)
{
    std::string part;
    // The loop runs one step past the end with a '/' put in its place, so the last part is checked
    // too: "a/.." is refused.
    for (std::size_t i = 0; i <= name.size(); ++i) {
        const char c = i < name.size() ? name[i] : '/';
        if (c == '/' || c == '\\') {
            if (part == "." || part == "..")
                return false;
            part.clear();
            continue;
        }
        // The cast keeps bytes of 0x80 and above from reading as negative, so UTF-8 names pass;
        // only bytes below 0x20 and 0x7f are refused.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return false;
        part += c;
    }
    return true;
}

std::string serviceNameFromText(const std::string& text)
{
    const size_t p = text.find('[');
    // Only an entry's blank before the "[" marks a list entry; a typed
    // "a[b]" is a name of its own and kept whole.
    if (p == std::string::npos || p == 0 || text[p - 1] != ' ')
        return text;
    // "Spooler [Print Spooler]" gives "Spooler"; the blank before "[" is dropped with it.
    return text.substr(0, p - 1);
}

const std::array<const char*, 4> kComparisonTexts = {">=", "<=", "=", "<>"};
const std::array<const char*, 4> kComparisonWords = {"more", "less", "equal", "not_equal"};

int comparisonRow(const std::string& word)
{
    // Only the first three words are searched, so "not_equal", an empty word or anything unknown
    // all give row 3.
    for (int i = 0; i < 3; ++i)
        if (word == kComparisonWords[i])
            return i;
    return 3;
}

// The class items insert a bracket expression that is a class on its own
// ("[[:alnum:]]"): a bare "[:alnum:]" is a set of its letters to a
// Perl-compatible engine.
const std::array<PatternMenu, 3> kPatternMenus = {{
    {"Common characters",
     {"Beginning of the string: ^", "End of the string: $", "Grouping: ()", "Character class: []",
      "Define quantifiers: {}", "Match any character: .", "Let subpattern match 0 or 1 time: ?",
      "Let subpattern match at least 1 times: +", "Let subpattern match any times: *", "Alternation: |"}},
    {"Character Sets",
     {"Any one alpha, number (A - Z, a - z, 0 - 9): [[:alnum:]]", "Any one alpha (A - Z, a - z): [[:alpha:]]",
      "Any ASCII character (\\x00 - \\x7F): [[:ascii:]]", "Any control character (\\x00 - \\x1F, \\x7F): [[:cntrl:]]",
      "Any one digital number (0 - 9): [[:digit:]]", "Any one printable ASCII (\\x20 - \\x7E): [[:print:]]",
      "Any space character (\\x09 - \\x0D, \\x20): [[:space:]]",
      "Any printable ASCII, excluding space (\\x21 - \\x7E): [[:graph:]]",
      "Any one lowercase alpha (a - z): [[:lower:]]", "Any one uppercase alpha (A - Z): [[:upper:]]",
      "Any hex number (0 - 9, A - F, a - f): [[:xdigit:]]", "Space or tab (\\x20, \\x09): [[:blank:]]"}},
    {"Repeat quantifiers",
     {"Repeat fixed n time: {n}", "Match n times if possible, m times least: {m, n}",
      "As many as possible, m times least: {m, }"}},
}};

std::optional<std::string> patternInsertion(const std::string& caption)
{
    // Only the first colon counts, and captions whose description holds no colon end their
    // description there.
    const size_t colon = caption.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    const size_t from = colon + 2;
    // The two characters skipped are ": ": "Grouping: ()" gives "()". A caption ending at its
    // colon gives an empty text.
    return from < caption.size() ? caption.substr(from) : std::string();
}

std::optional<HelpTopic> helpTopicOfPage(int page)
{
    if (page == 0)
        return HelpTopic{"operations", ""};
    // The credentials have a section of their own on that page.
    if (page == 2)
        return HelpTopic{"operations", "auth"};
    if (page == 1)
        return HelpTopic{"actions", ""};
    // Kind pages by page number: ICMP to FTP each have their own anchor, the
    // four mail and terminal kinds share one.
    if (page >= 4 && page <= 7)
        return HelpTopic{"probes", "anchor" + std::to_string(page - 3)};
    if (page >= 8 && page <= 11)
        return HelpTopic{"probes", "anchor5"};
    // Page 13 gives anchor6 and page 16 gives anchor9.
    if (page >= 13 && page <= 16)
        return HelpTopic{"probes", "anchor" + std::to_string(page - 7)};
    // Page 18 gives anchor10 and page 24 gives anchor16.
    if (page >= 18 && page <= 24)
        return HelpTopic{"probes", "anchor" + std::to_string(page - 8)};
    // Pages 3, 12 and 17, negative pages and pages past 24 have no topic.
    return std::nullopt;
}

} // namespace MonitorPropRules
