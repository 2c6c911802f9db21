/*
 * Tests how LCBaseRecord fills %NAME% patterns from fields, how intField reads text, and how
 * markupEscape rewrites text for HTML and XML. It also checks the HTML, XML and text forms of
 * monitor and action records, and which of those forms escape their values. Each table-driven test
 * builds a fresh record per case, so one case's fields never reach the next, and SCOPED_TRACE
 * names the failing case.
 */
#include "logs/LCActionRecord.h"
#include "logs/LCMonitorRecord.h"
#include "common/LCOptions.h"
#include "LogTestSupport.h"
#include "TempDir.h"

#include <gtest/gtest.h>

TEST(LCBaseRecord, FormatFillsFirstOccurrenceInNameOrder)
{
    struct Case {
        const char* name;
        std::map<std::string, std::string> fields;
        std::string templ;
        std::string expected;
    };
    // Fields are visited in the map's key order, and each name replaces only its first %NAME%. For
    // A="<%B%>", B="b" and "%A% %B%", A's pass gives "<%B%> %B%", then B's pass fills the first
    // %B% (the one from A's value), giving "<b> %B%".
    const Case cases[] = {
        {"empty template", {{"A", "x"}}, "", ""},
        {"first occurrence only", {{"RESULT", "up"}}, "%RESULT%/%RESULT%", "up/%RESULT%"},
        {"missing name stays", {{"A", "1"}}, "%A% %MISSING%", "1 %MISSING%"},
        // B is visited after A, so a pattern of B inside A's value is filled.
        {"value takes part in later names", {{"A", "<%B%>"}, {"B", "b"}}, "%A% %B%", "<b> %B%"},
        // A is visited before B: a pattern of A inside B's value stays.
        {"value skips earlier names", {{"A", "a"}, {"B", "[%A%]"}}, "%B%", "[%A%]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LCBaseRecord r;
        for (const auto& [k, v] : c.fields)
            r.setField(k, v);
        EXPECT_EQ(r.format(c.templ), c.expected);
    }
}

TEST(LCBaseRecord, IntFieldReadsLeadingNumberAndAddsMissingName)
{
    struct Case { const char* text; int value; };
    // A leading sign and digits are read up to the first non-digit, text without a number reads 0,
    // and values past int's range clamp to its limits, as the two eleven-digit cases show.
    const Case cases[] = {{"42", 42}, {"-7", -7}, {"+3", 3}, {"12abc", 12}, {"abc", 0}, {"", 0},
                          {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        LCBaseRecord r;
        r.setField("N", c.text);
        EXPECT_EQ(r.intField("N"), c.value);
    }
    LCBaseRecord r;
    // Reading an absent name through intField adds it, so ID exists afterwards, while value() on
    // an absent name returns empty and adds nothing.
    EXPECT_EQ(r.intField("ID"), 0);
    EXPECT_TRUE(r.hasField("ID"));
    EXPECT_FALSE(r.hasField("OTHER"));
    EXPECT_EQ(r.value("OTHER"), "");
    EXPECT_FALSE(r.hasField("OTHER"));
}

TEST(LCBaseRecord, MarkupFormsEscapeEveryFieldTextFormNone)
{
    // The HTML and XML forms escape every field, while toText fills the option's template with raw
    // values; an empty template gives empty text.
    LCMonitorRecord r = monitorRecord(5, 2, "a<b", "R&D", "HTTP/1.1 <503> & down");
    EXPECT_EQ(r.toHtml(),
              "<td>05.03.2010 14:07:00</td><td>a&lt;b @ R&amp;D [127.0.0.1:80]</td>"
              "<td>HTTP/1.1 &lt;503&gt; &amp; down</td>");
    EXPECT_EQ(r.toXml(),
              "\t\t<time>05.03.2010 14:07:00</time>\n"
              "\t\t<monitor>a&lt;b</monitor>\n"
              "\t\t<device>R&amp;D [127.0.0.1:80]</device>\n"
              "\t\t<result>HTTP/1.1 &lt;503&gt; &amp; down</result>");

    TempDir dir;
    LCOptions options(dir.path());
    options.setString("log_monitor_format", "[%TIME_STAMP%] %MONITOR_NAME% [%IP_ADDRESS%:%PORT%]: %RESULT%");
    EXPECT_EQ(r.toText(options), "[05.03.2010 14:07:00] a<b [127.0.0.1:80]: HTTP/1.1 <503> & down");
    options.setString("log_monitor_format", "");
    EXPECT_EQ(r.toText(options), "");
}

TEST(LCBaseRecord, MarkupEscapeReplacesWhatXmlCannotHold)
{
    struct Case { const char* name; std::string in; std::string out; };
    // Each rejected byte becomes U+FFFD (EF BF BD), and tab and newline pass. The overlong pair
    // gives two replacements and the surrogate three, one per byte.
    const Case cases[] = {
        {"plain and UTF-8 kept", "Zürich \t\n", "Zürich \t\n"},
        {"markup characters", "<a href=\"x\">&", "&lt;a href=\"x\"&gt;&amp;"},
        {"control character", std::string("a\x01" "b"), "a\xEF\xBF\xBD" "b"},
        {"stray byte", "a\xFF" "b", "a\xEF\xBF\xBD" "b"},
        {"cut sequence at end", "a\xC3", "a\xEF\xBF\xBD"},
        {"overlong slash", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LCBaseRecord::markupEscape(c.in), c.out);
    }
}

TEST(LCBaseRecord, ActionRecordWithoutMonitorGainsEmptyResultWhenPrintedAsMarkup)
{
    LCActionRecord r;
    r.setField("TIME_STAMP", "t");
    // Names the action record lacks keep their patterns in text. toHtml then adds an empty RESULT,
    // so the second toText fills %RESULT% with nothing.
    EXPECT_EQ(r.toText(), "[t] %ACTION_NAME% @ %MONITOR_NAME% : %RESULT%");
    EXPECT_EQ(r.toHtml(), "<td>t</td><td>%ACTION_NAME% @ %MONITOR_NAME%</td><td></td>");
    EXPECT_EQ(r.toText(), "[t] %ACTION_NAME% @ %MONITOR_NAME% : ");

    LCActionRecord full = actionRecord("mail admin", "sent <ok>");
    // The text form keeps '<' raw, while the XML form escapes it.
    EXPECT_EQ(full.toText(), "[05.03.2010 14:07:00] mail admin @ web : sent <ok>");
    EXPECT_EQ(full.toXml(),
              "\t\t<time>05.03.2010 14:07:00</time>\n"
              "\t\t<action>mail admin</action>\n"
              "\t\t<monitor>web</monitor>\n"
              "\t\t<result>sent &lt;ok&gt;</result>");
}
