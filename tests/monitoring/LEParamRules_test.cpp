#include "monitoring/LEParamRules.h"

#include "model/LNEnums.h"
#include "model/LNMonitor.h"
#include "model/LNParamDefaults.h"
#include "monitoring/LEKindTable.h"
#include "support/ProbeBench.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using Params = std::map<std::string, std::string>;

std::optional<LEParamRules::Fault> faultOf(int kind, const Params& params)
{
    return LEParamRules::fault(kind, [&params](const std::string& key) {
        const auto it = params.find(key);
        return it == params.end() ? std::string() : it->second;
    });
}

// As the dialog and the checks read a monitor: a missing key reads as the
// kind's own value.
std::optional<LEParamRules::Fault> storedFaultOf(int kind, const Params& params)
{
    return LEParamRules::fault(kind, [&](const std::string& key) {
        const auto it = params.find(key);
        return it == params.end() ? LNParamDefaults::of(kind, key) : it->second;
    });
}

// Each file kind's settings that its check cannot run with: the check ends
// black with the rule's text before it touches a file, and the rule names
// the parameter at fault.
TEST(LEParamRules, ChecksRefuseWhatTheirRulesRefuse)
{
    TempDir dir;
    dir.write("log", "ERROR one\nfine\n");
    const std::string file = dir.file("log");
    struct Case
    {
        const char* name;
        int kind;
        Params params;
        const char* key;
        const char* text;
    };
    const Case cases[] = {
        {"a CRC of letters", MonitorFileCrc, {{"name", file}, {"what", "equal"}, {"value", "zzz"}}, "value",
         "The CRC32 value \"zzz\" is not a hexadecimal number of 1 to 8 digits."},
        {"a CRC of nine digits", MonitorFileCrc, {{"name", file}, {"what", "not_equal"}, {"value", "123456789"}},
         "value", "The CRC32 value \"123456789\" is not a hexadecimal number of 1 to 8 digits."},
        {"no CRC to compare with", MonitorFileCrc, {{"name", file}, {"what", "equal"}, {"value", ""}}, "value",
         "The CRC32 value \"\" is not a hexadecimal number of 1 to 8 digits."},
        {"an open group", MonitorFileContent, {{"name", file}, {"use", "true"}, {"pattern", "ERROR("}, {"rule", "more"}},
         "pattern", "Regular expression: missing closing parenthesis at offset 6."},
        {"no first file", MonitorFileCompare, {{"first", ""}, {"second", file}}, "first",
         "The first file is not named."},
        {"no file at all", MonitorFileCompare, {{"first", ""}, {"second", ""}}, "first",
         "The first file is not named."},
        {"no second file", MonitorFileCompare, {{"first", file}, {"second", ""}}, "second",
         "The second file is not named."},
        {"a first file of blanks", MonitorFileCompare, {{"first", "   "}, {"second", file}}, "first",
         "The first file is not named."},
        {"a second file of blanks", MonitorFileCompare, {{"first", file}, {"second", " \t"}}, "second",
         "The second file is not named."},
        {"an event ID the check reads as 0", MonitorEventLog, {{"id", "9999999999"}, {"journal", "System"}}, "id",
         "The event ID \"9999999999\" is not a whole number from 0 to 2147483647."},
        {"a performance figure the check does not read", MonitorPerformance, {{"what", "load"}, {"rule", "more"}}, "what",
         "The performance figure \"load\" is none of those the check reads: cpu (CPU load percentage), physical (used "
         "physical memory percentage), virtual (used virtual memory percentage), process (number of processes) or "
         "user (number of users)."},
        {"a time that is no number", MonitorEventLog, {{"from", "yesterday"}, {"journal", "System"}}, "from",
         "The event filter's \"from\" time \"yesterday\" is not a number of seconds."},
    };
    ProbeBench bench;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fault = faultOf(c.kind, c.params);
        ASSERT_TRUE(fault.has_value());
        EXPECT_EQ(fault->key, c.key);
        EXPECT_EQ(fault->text, c.text);
        const LNMonitor::Result r = bench.run(bench.monitor(c.kind, c.params, ""));
        EXPECT_EQ(r.color, ColorBlack);
        EXPECT_EQ(r.statusText, c.text);
    }
}

// The event filter's ID takes every whole number up to the largest the check
// can hold, both ends included, and not one more.
TEST(LEParamRules, EventIdsAreTakenUpToTheLargest)
{
    const struct
    {
        const char* id;
        bool taken;
    } cases[] = {
        {"0", true},
        {"1", true},
        {"2147483646", true},
        {"2147483647", true},
        {"2147483648", false},
        {"-1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const auto fault = faultOf(MonitorEventLog, {{"id", c.id}, {"journal", "System"}});
        EXPECT_EQ(fault.has_value(), !c.taken);
        if (fault) {
            EXPECT_EQ(fault->key, "id");
            EXPECT_EQ(fault->text, std::string("The event ID \"") + c.id + "\" is not a whole number from 0 to 2147483647.");
        }
    }
}

// The one number reader: a sign, digits and nothing else. A number past
// what a long holds is none, unless the caller asks where it lies.
TEST(LEParamRules, AWholeNumberIsReadOneWayPastALongOnlyWhenAsked)
{
    using LEParamRules::PastLong;
    const struct
    {
        const char* text;
        std::optional<long> refused;  // PastLong::Refused
        std::optional<long> toBound;  // PastLong::ToBound
    } cases[] = {
        {"0", 0, 0},
        {"-12", -12, -12},
        {"+7", 7, 7},
        {"9223372036854775807", LONG_MAX, LONG_MAX},
        {"9223372036854775808", std::nullopt, LONG_MAX},
        {"99999999999999999999999", std::nullopt, LONG_MAX},
        {"-9223372036854775808", LONG_MIN, LONG_MIN},
        {"-99999999999999999999999", std::nullopt, LONG_MIN},
        {"", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
        {" 64", std::nullopt, std::nullopt},
        {"64 ", std::nullopt, std::nullopt},
        {"1,000", std::nullopt, std::nullopt},
        {"0x10", std::nullopt, std::nullopt},
        {"12x", std::nullopt, std::nullopt},
        {"99999999999999999999x", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(LEParamRules::wholeNumber(c.text), c.refused);
        EXPECT_EQ(LEParamRules::wholeNumber(c.text, PastLong::Refused), c.refused);
        EXPECT_EQ(LEParamRules::wholeNumber(c.text, PastLong::ToBound), c.toBound);
    }
}

// What the rules take runs: the same kinds with settings a check can use.
TEST(LEParamRules, WhatTheRulesTakeTheChecksRun)
{
    TempDir dir;
    dir.write("log", "ERROR one\nfine\nERROR(two)\n");
    const std::string file = dir.file("log");
    struct Case
    {
        const char* name;
        int kind;
        Params params;
        const char* status;
    };
    const Case cases[] = {
        {"a lower-case CRC", MonitorFileCrc, {{"name", file}, {"what", "not_equal"}, {"value", "7426da8b"}}, nullptr},
        {"a watched CRC needs no value", MonitorFileCrc, {{"name", file}, {"what", "change"}, {"value", "zzz"}}, nullptr},
        {"a closed group", MonitorFileContent,
         {{"name", file}, {"use", "true"}, {"pattern", "ERROR\\("}, {"rule", "equal"}, {"value", "1"}},
         "Pattern matched 1 times."},
        {"plain text is not compiled", MonitorFileContent,
         {{"name", file}, {"use", "false"}, {"pattern", "ERROR("}, {"rule", "equal"}, {"value", "1"}},
         "Pattern matched 1 times."},
        {"the same file twice", MonitorFileCompare, {{"first", file}, {"second", file}, {"what", "equal"}},
         "Files are the same."},
    };
    ProbeBench bench;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(faultOf(c.kind, c.params).has_value());
        const LNMonitor::Result r = bench.run(bench.monitor(c.kind, c.params, ""));
        EXPECT_NE(r.color, ColorBlack) << r.statusText;
        if (c.status) {
            EXPECT_EQ(r.statusText, c.status);
        }
    }
}

// A one-line parameter takes no line break of any kind: besides CR and LF,
// a vertical tab, a form feed, U+0085, U+2028 and U+2029 break a line too.
TEST(LEParamRules, EveryLineBreakIsRefusedInAOneLineParameter)
{
    const char* const breaks[] = {"\n", "\r", "\v", "\f", "\u0085", "\u2028", "\u2029"};
    struct Case
    {
        int kind;
        const char* key;
    };
    const Case cases[] = {
        {MonitorFtp, "usrName"},  {MonitorFtp, "usrPassword"}, {MonitorNntp, "login"},
        {MonitorDns, "compName"}, {MonitorMailRoundTrip, "subject"},
    };
    for (const Case& c : cases)
        for (const char* lineBreak : breaks) {
            SCOPED_TRACE(std::string(c.key) + " with break #" + std::to_string(lineBreak[0] & 0xff));
            const auto fault = faultOf(c.kind, {{c.key, std::string("pa") + lineBreak + "ss"}});
            ASSERT_TRUE(fault.has_value());
            EXPECT_EQ(fault->key, c.key);
            EXPECT_EQ(fault->text, std::string("Parameter \"") + c.key + "\" holds a line break.");
        }
    for (const char* text : {"pass", "caf\u00e9", "\u2027\u202a\u0084\u00a0"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(LEParamRules::holdsLineBreak(text));
        EXPECT_FALSE(faultOf(MonitorFtp, {{"usrPassword", text}}).has_value());
    }
}

// The HTTP URLs the check sends as typed, and those it cannot.
TEST(LEParamRules, HttpUrlsTheCheckCanSend)
{
    const char* usable[] = {"", "/", "/a?b=1", "srv", "srv/a", "http://srv:1/", "HTTP://srv:65535/a",
                            "http://srv?x=1", "http://[::1]:8080/", "http://[::1]/", "srv:8080"};
    for (const char* url : usable) {
        SCOPED_TRACE(url);
        EXPECT_EQ(LEParamRules::httpUrlFault(url), std::nullopt);
    }
    const char* unusable[] = {"http://srv:65536/", "http://srv:123456/", "srv:", "srv:8o80/", "ftp://srv/",
                              "http://a@srv/", "/a b", "/a\tb", "http://[::1]x/", "http://srv:-1/"};
    for (const char* url : unusable) {
        SCOPED_TRACE(url);
        EXPECT_NE(LEParamRules::httpUrlFault(url), std::nullopt);
    }
}

// The ICMP rules at their edges; the ICMP test runs them through the check.
TEST(LEParamRules, IcmpNumbersAtTheirEdges)
{
    struct Case
    {
        Params params;
        const char* key;  // null: no fault
    };
    const Case cases[] = {
        {{{"retryCount", "1"}, {"ttl", "1"}, {"packetSize", "0"}}, nullptr},
        {{{"retryCount", "2"}, {"ttl", "255"}, {"packetSize", "8191"}}, nullptr},
        {{{"retryCount", "abc"}, {"ttl", "64"}, {"packetSize", "32"}}, "retryCount"},
        {{{"retryCount", "2"}, {"ttl", "64"}, {"packetSize", "-5"}}, "packetSize"},
        {{{"retryCount", "2"}, {"ttl", "64"}, {"packetSize", "8192"}}, "packetSize"},
        {{{"retryCount", "2"}, {"ttl", "999"}, {"packetSize", "32"}}, "ttl"},
        {{{"retryCount", "2"}, {"ttl", "0"}, {"packetSize", "32"}}, "ttl"},
        {{{"retryCount", "2"}, {"ttl", ""}, {"packetSize", "32"}}, "ttl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.params));
        const auto fault = faultOf(MonitorIcmp, c.params);
        if (!c.key) {
            EXPECT_FALSE(fault.has_value());
            continue;
        }
        ASSERT_TRUE(fault.has_value());
        EXPECT_EQ(fault->key, c.key);
    }
}

// A number is taken only as a number field writes it: the texts a reader
// from the first digits would have turned into another number, or into 0,
// are no numbers.
TEST(LEParamRules, AWholeNumberIsWrittenAsTheFieldWritesIt)
{
    const struct
    {
        const char* text;
        std::optional<long> number;
    } cases[] = {
        {"0", 0L},           {"7", 7L},          {"-5", -5L},          {"65535", 65535L},
        {"+7", std::nullopt}, {" 7", std::nullopt}, {"7 ", std::nullopt}, {" +080 ", std::nullopt},
        {"080", std::nullopt}, {"-0", std::nullopt}, {"0x10", std::nullopt}, {"1,000", std::nullopt},
        {"", std::nullopt},   {"-", std::nullopt},  {"7a", std::nullopt}, {"99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(LEParamRules::writtenNumber(c.text), c.number);
    }
    EXPECT_EQ(LEParamRules::portNumber("80"), 80);
    EXPECT_EQ(LEParamRules::portNumber("65535"), 65535);
    for (const char* text : {"0", "65536", "+80", " 80", "080", "-1", ""}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(LEParamRules::portNumber(text), std::nullopt);
    }
    // The ICMP numbers follow the same rule.
    const auto fault = faultOf(MonitorIcmp, {{"retryCount", "+7"}, {"ttl", "64"}, {"packetSize", "32"}});
    ASSERT_TRUE(fault.has_value());
    EXPECT_EQ(fault->text, "The retry count \"+7\" is not a whole number.");
}

// Every kind of the engine's table that connects to its "serverPort" reads
// it by the rule, and every number a kind's check reads stands under the
// rule: a stored text it refuses ends the check black with the reason
// before anything is read or connected, and a number written as the dialog
// writes it passes.
TEST(LEParamRules, EveryNumberAKindReadsIsReadByTheRule)
{
    int portKinds = 0;
    int numberedKinds = 0;
    ProbeBench bench;
    for (const LEKind& kind : le_kinds()) {
        SCOPED_TRACE("kind " + std::to_string(kind.code));
        const std::vector<std::string> keys = LEParamRules::numberKeys(kind.code);
        if (LNMonitor::servicePortOf(kind.code, {{"serverPort", "16"}}) == 16) {
            ++portKinds;
            EXPECT_NE(std::find(keys.begin(), keys.end(), "serverPort"), keys.end());
        }
        numberedKinds += keys.empty() ? 0 : 1;
        for (const std::string& key : keys) {
            SCOPED_TRACE(key);
            for (const char* bad : {"0x10", "+16", " 16", "016", "1,6"}) {
                SCOPED_TRACE(bad);
                const auto fault = storedFaultOf(kind.code, {{key, bad}});
                ASSERT_TRUE(fault.has_value());
                EXPECT_EQ(fault->key, key);
                const std::string why = std::string(" \"") + bad + "\" is not a whole number.";
                EXPECT_TRUE(fault->text.size() > why.size() &&
                            fault->text.compare(fault->text.size() - why.size(), why.size(), why) == 0)
                    << fault->text;
                if (kind.side == LESide::Probe) {
                    const LNMonitor::Result r = bench.run(bench.monitor(kind.code, {{key, bad}}, ""));
                    EXPECT_EQ(r.color, ColorBlack);
                    EXPECT_EQ(r.statusText, fault->text);
                }
            }
            const auto taken = storedFaultOf(kind.code, {{key, "16"}});
            EXPECT_TRUE(!taken || taken->key != key) << taken->text;
        }
    }
    // TCP port, HTTP, FTP, SMTP, POP3, IMAP, Telnet, mail round trip, NNTP,
    // DNS; and the counts, sizes and values of the Windows and file kinds.
    EXPECT_EQ(portKinds, 10);
    EXPECT_GE(numberedKinds, portKinds + 6);
}

// A port of a kind with none of its own must be one; the kinds with a port
// of their own take none at all as that port.
TEST(LEParamRules, APortOutOfRangeOrMissingIsNamed)
{
    struct Case
    {
        int kind;
        Params params;
        const char* text;  // null: no fault
    };
    const Case cases[] = {
        {MonitorTcp, {{"serverPort", "0"}}, "The port \"0\" is not a whole number from 1 to 65535."},
        {MonitorTcp, {{"serverPort", "65536"}}, "The port \"65536\" is not a whole number from 1 to 65535."},
        {MonitorTcp, {}, "The port \"\" is not a whole number from 1 to 65535."},
        {MonitorTcp, {{"serverPort", "0x10"}, {"request", "srv:8080"}}, nullptr},
        {MonitorTcp, {{"serverPort", "65535"}}, nullptr},
        {MonitorHttp, {{"serverPort", "0"}}, "The port \"0\" is not a whole number from 1 to 65535."},
        {MonitorHttp, {{"serverPort", "0x10"}, {"request", "http://srv:8080/"}}, nullptr},
        {MonitorHttp, {}, nullptr},
        {MonitorFtp, {{"serverPort", ""}}, nullptr},
        {MonitorDns, {{"serverPort", "0"}}, nullptr},
        {MonitorMailRoundTrip, {{"serverPortPop", "-1"}}, "The POP3 port \"-1\" is not a whole number from 0 to 65535."},
        {MonitorFileCount, {{"count", "-1"}}, nullptr},
        // A number, only past every range.
        {MonitorFileCount, {{"count", "99999999999999999999"}},
         "The number of files \"99999999999999999999\" is not a whole number from -9223372036854775808 to "
         "9223372036854775807."},
        {MonitorFileCount, {{"count", "099999999999999999999"}},
         "The number of files \"099999999999999999999\" is not a whole number."},
        {MonitorIcmp, {{"retryCount", "99999999999999999999"}, {"ttl", "64"}},
         "The retry count \"99999999999999999999\" is not a whole number from 1 to 2147483647."},
        {MonitorIcmp, {{"retryCount", "2147483648"}, {"ttl", "64"}},
         "The retry count \"2147483648\" is not a whole number from 1 to 2147483647."},
        {MonitorIcmp, {{"retryCount", "-99999999999999999999"}, {"ttl", "64"}}, "The retry count must be at least 1."},
        {MonitorIcmp, {{"retryCount", "2147483647"}, {"ttl", "64"}}, nullptr},
        {MonitorIcmp, {{"retryCount", "+99999999999999999999"}, {"ttl", "64"}},
         "The retry count \"+99999999999999999999\" is not a whole number."},
        {MonitorIcmp, {{"retryCount", "1"}, {"ttl", "99999999999999999999"}}, "The TTL must be between 1 and 255."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.params));
        const auto fault = faultOf(c.kind, c.params);
        if (!c.text) {
            EXPECT_FALSE(fault.has_value()) << fault->text;
            continue;
        }
        ASSERT_TRUE(fault.has_value());
        EXPECT_EQ(fault->text, c.text);
    }
}

} // namespace
