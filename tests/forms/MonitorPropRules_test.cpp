/*
 * Tests the pure helpers behind the monitor property pages: slider grids for check intervals and
 * timeouts, timeout clamping, port and file-name checks, service-name and comparison-word parsing,
 * the regex pattern menus and each page's help topic. The two local helpers, compiled and matches,
 * compile and run PCRE2 patterns the way the file-content check does, so inserted pattern items
 * are judged as that check would judge them. Each table-driven test tags failures with its input,
 * so one bad row does not hide the others.
 */
#include "forms/MonitorPropRules.h"

#include <gtest/gtest.h>

// The 8-bit code unit width must be defined before pcre2.h is included, so that the plain pcre2_*
// names map onto the 8-bit API used with std::string.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <map>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// A pattern compiled as the file-content check compiles it; null when it
// does not compile.
std::shared_ptr<pcre2_code> compiled(const std::string& pattern)
{
    int error = 0;
    PCRE2_SIZE offset = 0;
    // On a compile failure pcre2_compile returns null and fills error and offset, which are
    // ignored here; callers only test the pointer. PCRE2_MATCH_INVALID_UTF lets subjects with bad
    // UTF-8 be matched without an error instead of rejecting them outright.
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                     PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &error, &offset, nullptr);
    // The deleter frees the compiled pattern when the last copy goes away; a null result converts
    // to false, so tests can write EXPECT_TRUE(compiled(p)).
    return std::shared_ptr<pcre2_code>(code, [](pcre2_code* c) { pcre2_code_free(c); });
}

bool matches(const std::shared_ptr<pcre2_code>& code, const std::string& subject)
{
    // Match data is sized from the pattern itself, and code must be non-null, which the callers
    // ASSERT first.
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(code.get(), nullptr);
    const int rc = pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0, data,
                               nullptr);
    pcre2_match_data_free(data);
    // Any non-negative code counts as a match, including 0, which only means the ovector was too
    // small; negative means no match or a matching error.
    return rc >= 0;
}

// seconds is the stored value fed in, position the slider slot it lands on, number and unit what
// that slot shows, and shownSeconds that shown value converted back to seconds.
struct StoredCase
{
    int seconds;
    int position;
    int number;
    char unit;
    int shownSeconds;
};

TEST(MonitorPropRules, IntervalSecondsMapOntoTheGridAndBack)
{
    // Stored seconds round down onto the grid and clamp at both ends: 90 s lands on position 12,
    // which shows 1 m, so 60 s; 299 s shows 4 m, 240 s; 0 s rises to 5 s; 999999 s stops at 24 h
    // on position 51.
    const StoredCase cases[] = {
        {0, 1, 5, 's', 5},          {5, 1, 5, 's', 5},         {55, 11, 55, 's', 55},
        {60, 12, 1, 'm', 60},       {90, 12, 1, 'm', 60},      {299, 15, 4, 'm', 240},
        {300, 17, 5, 'm', 300},     {600, 18, 10, 'm', 600},   {3300, 27, 55, 'm', 3300},
        {3600, 28, 1, 'h', 3600},   {4000, 28, 1, 'h', 3600},  {5400, 28, 1, 'h', 3600},
        {7200, 29, 2, 'h', 7200},   {86399, 50, 23, 'h', 82800}, {86400, 51, 24, 'h', 86400},
        {999999, 51, 24, 'h', 86400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(MonitorPropRules::intervalPosition(c.seconds), c.position);
        const MonitorPropRules::SliderValue v = MonitorPropRules::intervalAt(c.position);
        EXPECT_EQ(v.number, c.number);
        EXPECT_EQ(v.unit, c.unit);
        EXPECT_EQ(v.seconds, c.shownSeconds);
    }
}

TEST(MonitorPropRules, IntervalPositionsSixteenAndSeventeenBothGiveFiveMinutes)
{
    // Two slots show 5 minutes, so intervalPosition(300) must pick one of them (17 by the table
    // above).
    EXPECT_EQ(MonitorPropRules::intervalAt(16).seconds, 300);
    EXPECT_EQ(MonitorPropRules::intervalAt(17).seconds, 300);
    EXPECT_EQ(MonitorPropRules::intervalAt(18).seconds, 600);
    // Every position's value leads back to a position showing the same value.
    for (int p = 1; p <= MonitorPropRules::kIntervalPositions; ++p) {
        const int seconds = MonitorPropRules::intervalAt(p).seconds;
        EXPECT_EQ(MonitorPropRules::intervalAt(MonitorPropRules::intervalPosition(seconds)).seconds, seconds) << p;
    }
}

TEST(MonitorPropRules, TimeoutSecondsMapOntoTheGridAndBack)
{
    // The timeout grid counts single seconds up to 4, then 5 s on position 6; 7 s falls back to 5
    // s; 55 s lands on position 16, which shows 1 m; anything from 3600 s up stops at 60 m on
    // position 33.
    const StoredCase cases[] = {
        {0, 1, 1, 's', 1},       {1, 1, 1, 's', 1},       {4, 4, 4, 's', 4},
        {5, 6, 5, 's', 5},       {7, 6, 5, 's', 5},       {50, 15, 50, 's', 50},
        {55, 16, 1, 'm', 60},    {60, 17, 1, 'm', 60},    {120, 18, 2, 'm', 120},
        {300, 22, 5, 'm', 300},  {3599, 32, 55, 'm', 3300}, {3600, 33, 60, 'm', 3600},
        {7200, 33, 60, 'm', 3600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(MonitorPropRules::timeoutPosition(c.seconds), c.position);
        const MonitorPropRules::SliderValue v = MonitorPropRules::timeoutAt(c.position);
        EXPECT_EQ(v.number, c.number);
        EXPECT_EQ(v.unit, c.unit);
        EXPECT_EQ(v.seconds, c.shownSeconds);
    }
    EXPECT_EQ(MonitorPropRules::timeoutAt(16).seconds, 60);
    EXPECT_EQ(MonitorPropRules::timeoutAt(17).seconds, 60);
}

TEST(MonitorPropRules, TimeoutStaysBelowTheInterval)
{
    // A stored timeout is the wanted one, lowered to interval minus 5 when it would not be below
    // that, never under 1 s and never over 3600 s. Examples: interval 60 with timeout 60 gives 55,
    // interval 5 gives 0 and so 1, and interval 86400 caps at 3600.
    struct Case { int interval, timeout, stored; } cases[] = {
        {5, 5, 1},  // interval - 5 would be 0: at least 1 s
        {5, 60, 1}, {60, 60, 55}, {60, 59, 59}, {7200, 3600, 3600},
        {3600, 3600, 3595}, {86400, 86400, 3600}, {10, 1, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MonitorPropRules::clampTimeout(c.interval, c.timeout), c.stored) << c.interval << " " << c.timeout;
}

// Only the exact label of the given row yields its number: "HTTP (80) " with a trailing space is
// kept as typed, and "-5" with row 2 stays "-5". The table kTcpPorts has 15 rows, with 443 on row
// 13 and 8080 absent.
TEST(MonitorPropRules, TcpPortComesFromTheTextElseTheRow)
{
    // A row's port while its text shows; any other text as it stands, for
    // the check's rule to take or refuse at OK.
    struct Case { const char* text; int row; const char* port; } cases[] = {
        {"HTTP (80)", 7, "80"}, {"8080", -1, "8080"}, {"8080 alternate", -1, "8080 alternate"},
        {"  +443", -1, "  +443"}, {"", 13, ""}, {"Echo (7)", 0, "7"}, {"HTTP (80) ", 7, "HTTP (80) "},
        {"none", -1, "none"}, {"0", -1, "0"}, {"-5", 2, "-5"}, {"65535", -1, "65535"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MonitorPropRules::tcpPortFromText(c.text, c.row), c.port) << c.text;
    EXPECT_EQ(MonitorPropRules::tcpRowOfPort(443), 13);
    EXPECT_EQ(MonitorPropRules::tcpRowOfPort(8080), -1);
    EXPECT_EQ(MonitorPropRules::kTcpPorts.size(), 15u);
}

TEST(MonitorPropRules, APortFieldTakesDigitsOneTo65535Only)
{
    // Only plain decimal digits without a leading zero, from 1 to 65535, are accepted; signs,
    // spaces, letters and overlong digit runs all give nullopt rather than a wrapped value.
    struct Case { const char* text; std::optional<int> port; } cases[] = {
        {"25", 25}, {"1", 1}, {"65535", 65535}, {"00023", std::nullopt},
        {"99999", std::nullopt}, {"65536", std::nullopt}, {"0", std::nullopt}, {"abc", std::nullopt},
        {" 2323", std::nullopt}, {"2323 ", std::nullopt}, {"+25", std::nullopt}, {"-25", std::nullopt},
        {"", std::nullopt}, {"25a", std::nullopt}, {"999999999999", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MonitorPropRules::portFromText(c.text), c.port) << c.text;
}

TEST(MonitorPropRules, AFileNameStaysInsideItsShare)
{
    // ".." is refused only as a whole path part under either separator, so "..f" and "c..d" pass;
    // a "." part and tab or newline characters are also refused, while an empty name passes.
    const std::pair<const char*, bool> cases[] = {
        {"data/f", true}, {"data\\sub\\f.log", true}, {"", true}, {"data/..f", true}, {"a.b/c..d", true},
        {"..", false}, {"data/..", false}, {"data/../etc", false}, {"..\\admin$", false}, {"data/./f", false},
        {"data/f\tx", false}, {"data/f\n", false},
    };
    for (const auto& [name, inside] : cases)
        EXPECT_EQ(MonitorPropRules::isFileNameInsideShare(name), inside) << name;
}

TEST(MonitorPropRules, ServiceNameIsCutFromAListEntryOnly)
{
    // The name is cut at the first " [" only; brackets with no space before them, or at the very
    // start, stay part of the name.
    struct Case { const char* text; const char* name; } cases[] = {
        {"ssh.service [OpenBSD Secure Shell server]", "ssh.service"},
        {"cron", "cron"}, {"[odd]", "[odd]"}, {"a[b]", "a[b]"}, {"x [y] [z]", "x"}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MonitorPropRules::serviceNameFromText(c.text), c.name) << c.text;
}

TEST(MonitorPropRules, ComparisonWordsLoadBackOrFallToNotEqual)
{
    // The four kComparisonWords load back to rows 0 to 3 in order; an unknown or empty word falls
    // to row 3, the fourth word's row.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(MonitorPropRules::comparisonRow(MonitorPropRules::kComparisonWords[i]), i);
    EXPECT_EQ(MonitorPropRules::comparisonRow("More"), 3);
    EXPECT_EQ(MonitorPropRules::comparisonRow(""), 3);
}

} // namespace

namespace {

TEST(MonitorPropRules, EachPatternItemInsertsTheTextAfterItsColon)
{
    // The insertion is what follows the caption's first colon and its space, so inner colons as in
    // "[[:space:]]" and inner spaces as in "{m, n}" survive. A caption with no colon gives
    // nullopt, and one ending in a colon gives an empty string.
    const std::map<std::string, std::string> some = {
        {"Beginning of the string: ^", "^"},
        {"Alternation: |", "|"},
        {"Any space character (\\x09 - \\x0D, \\x20): [[:space:]]", "[[:space:]]"},
        {"Match n times if possible, m times least: {m, n}", "{m, n}"},
        {"no colon here", "<none>"},
        {"ends in a colon:", ""},
    };
    for (const auto& [caption, inserted] : some)
        EXPECT_EQ(MonitorPropRules::patternInsertion(caption).value_or("<none>"), inserted) << caption;
}

// Every item, put where it belongs after a character ("a" then the item),
// gives a pattern the file-content check compiles; the bracket pairs once
// they hold something.
TEST(MonitorPropRules, EveryPatternItemCompilesWhereItBelongs)
{
    int items = 0;
    for (const MonitorPropRules::PatternMenu& menu : MonitorPropRules::kPatternMenus) {
        for (const char* caption : menu.items) {
            const std::optional<std::string> text = MonitorPropRules::patternInsertion(caption);
            ASSERT_TRUE(text) << caption;
            ASSERT_FALSE(text->empty()) << caption;
            // A leading "a" gives quantifiers and alternation something to apply to; an empty "[]"
            // is not a complete class in PCRE2, so it is tested filled as "[x]".
            std::string pattern = "a" + *text;
            if (*text == "[]")
                pattern = "a[x]";
            EXPECT_TRUE(compiled(pattern)) << caption << " -> " << pattern;
            ++items;
        }
    }
    // 25 is the total item count over all kPatternMenus; adding or removing a menu item must
    // update it.
    EXPECT_EQ(items, 25);
}

TEST(MonitorPropRules, ClassItemsMatchTheirClassAndNothingElse)
{
    struct Case
    {
        const char* cls;
        std::vector<std::string> in;
        std::vector<std::string> out;
    };
    const Case cases[] = {
        {"alnum", {"a", "Z", "7"}, {"-", " ", "_"}},
        {"alpha", {"a", "Q"}, {"1", "_"}},
        {"ascii", {std::string(1, '\0'), "~", "\x7f"}, {"\xc3\xa9"}},
        {"cntrl", {"\x01", "\x1f", "\x7f"}, {" ", "a"}},
        {"digit", {"0", "9"}, {"a", "x"}},
        {"print", {" ", "~", "a"}, {"\x1f", "\x7f"}},
        {"space", {" ", "\t", "\n", "\r", "\v", "\f"}, {"a", "_"}},
        {"graph", {"!", "~", "a"}, {" ", "\x7f"}},
        {"lower", {"a", "z"}, {"A", "1"}},
        {"upper", {"A", "Z"}, {"a", "1"}},
        {"xdigit", {"0", "a", "F"}, {"g", "G"}},
        {"blank", {" ", "\t"}, {"\n", "a"}},
    };
    // Menu 1 is taken to be the class menu, and its items must follow the same order as cases,
    // since they are paired by index.
    const std::vector<const char*>& sets = MonitorPropRules::kPatternMenus[1].items;
    ASSERT_EQ(sets.size(), std::size(cases));
    for (size_t i = 0; i < sets.size(); ++i) {
        const Case& c = cases[i];
        const std::string text = MonitorPropRules::patternInsertion(sets[i]).value_or("");
        EXPECT_EQ(text, std::string("[[:") + c.cls + ":]]") << sets[i];
        const auto code = compiled("^" + text + "$");
        ASSERT_TRUE(code) << text;
        for (const std::string& subject : c.in)
            EXPECT_TRUE(matches(code, subject)) << text << " should match " << int(subject[0]);
        for (const std::string& subject : c.out)
            EXPECT_FALSE(matches(code, subject)) << text << " should not match " << int(subject[0]);
    }
}

TEST(MonitorPropRules, EachPageHasItsHelpTopic)
{
    const std::map<int, std::pair<std::string, std::string>> topics = {
        {0, {"operations", ""}},   {1, {"actions", ""}},      {2, {"operations", "auth"}},
        {4, {"probes", "anchor1"}}, {5, {"probes", "anchor2"}}, {6, {"probes", "anchor3"}},
        {7, {"probes", "anchor4"}}, {8, {"probes", "anchor5"}}, {9, {"probes", "anchor5"}},
        {10, {"probes", "anchor5"}}, {11, {"probes", "anchor5"}}, {13, {"probes", "anchor6"}},
        {14, {"probes", "anchor7"}}, {15, {"probes", "anchor8"}}, {16, {"probes", "anchor9"}},
        {18, {"probes", "anchor10"}}, {19, {"probes", "anchor11"}}, {20, {"probes", "anchor12"}},
        {21, {"probes", "anchor13"}}, {22, {"probes", "anchor14"}}, {23, {"probes", "anchor15"}},
        {24, {"probes", "anchor16"}},
    };
    // The sweep includes -1 and pages past the last known one; every page missing from the map,
    // such as 3, 12 or 17, must give no topic, and pages 8 to 11 share one anchor.
    for (int page = -1; page <= 28; ++page) {
        const std::optional<MonitorPropRules::HelpTopic> help = MonitorPropRules::helpTopicOfPage(page);
        const auto it = topics.find(page);
        if (it == topics.end()) {
            EXPECT_FALSE(help) << page;
            continue;
        }
        ASSERT_TRUE(help) << page;
        EXPECT_EQ(help->topic, it->second.first) << page;
        EXPECT_EQ(help->anchor, it->second.second) << page;
    }
}

} // namespace
