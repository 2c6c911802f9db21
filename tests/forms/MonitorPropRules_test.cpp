#include "forms/MonitorPropRules.h"

#include <gtest/gtest.h>

#include <string>

using namespace MonitorPropRules;

namespace {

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
        EXPECT_EQ(intervalPosition(c.seconds), c.position);
        const SliderValue v = intervalAt(c.position);
        EXPECT_EQ(v.number, c.number);
        EXPECT_EQ(v.unit, c.unit);
        EXPECT_EQ(v.seconds, c.shownSeconds);
    }
}

TEST(MonitorPropRules, IntervalPositionsSixteenAndSeventeenBothGiveFiveMinutes)
{
    EXPECT_EQ(intervalAt(16).seconds, 300);
    EXPECT_EQ(intervalAt(17).seconds, 300);
    EXPECT_EQ(intervalAt(18).seconds, 600);
    // Every position's value leads back to a position showing the same value.
    for (int p = 1; p <= kIntervalPositions; ++p)
        EXPECT_EQ(intervalAt(intervalPosition(intervalAt(p).seconds)).seconds, intervalAt(p).seconds) << p;
}

TEST(MonitorPropRules, TimeoutSecondsMapOntoTheGridAndBack)
{
    const StoredCase cases[] = {
        {0, 1, 1, 's', 1},       {1, 1, 1, 's', 1},       {4, 4, 4, 's', 4},
        {5, 6, 5, 's', 5},       {7, 6, 5, 's', 5},       {50, 15, 50, 's', 50},
        {55, 16, 1, 'm', 60},    {60, 17, 1, 'm', 60},    {120, 18, 2, 'm', 120},
        {300, 22, 5, 'm', 300},  {3599, 32, 55, 'm', 3300}, {3600, 33, 60, 'm', 3600},
        {7200, 33, 60, 'm', 3600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(timeoutPosition(c.seconds), c.position);
        const SliderValue v = timeoutAt(c.position);
        EXPECT_EQ(v.number, c.number);
        EXPECT_EQ(v.unit, c.unit);
        EXPECT_EQ(v.seconds, c.shownSeconds);
    }
    EXPECT_EQ(timeoutAt(16).seconds, 60);
    EXPECT_EQ(timeoutAt(17).seconds, 60);
}

TEST(MonitorPropRules, TimeoutStaysBelowTheInterval)
{
    struct Case { int interval, timeout, stored; } cases[] = {
        {5, 5, 1},  // interval - 5 would be 0: at least 1 s
        {5, 60, 1}, {60, 60, 55}, {60, 59, 59}, {7200, 3600, 3600},
        {3600, 3600, 3595}, {86400, 86400, 3600}, {10, 1, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(clampTimeout(c.interval, c.timeout), c.stored) << c.interval << " " << c.timeout;
}

TEST(MonitorPropRules, TcpPortComesFromTheTextElseTheRow)
{
    struct Case { const char* text; int row; const char* port; } cases[] = {
        {"HTTP (80)", 7, "80"}, {"8080", -1, "8080"}, {"8080 alternate", -1, "8080"},
        {"  +443", -1, "443"}, {"", 13, "443"}, {"Echo (7)", 0, "7"},
        {"none", -1, ""}, {"0", -1, ""}, {"65536", -1, ""}, {"-5", 2, ""},
        {"99999999999999999999", -1, ""}, {"65535", -1, "65535"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tcpPortFromText(c.text, c.row), c.port) << c.text;
    EXPECT_EQ(tcpRowOfPort(443), 13);
    EXPECT_EQ(tcpRowOfPort(8080), -1);
    EXPECT_EQ(kTcpPorts.size(), 15u);
}

TEST(MonitorPropRules, ServiceNameIsCutFromAListEntryOnly)
{
    struct Case { const char* text; const char* name; } cases[] = {
        {"ssh.service [OpenBSD Secure Shell server]", "ssh.service"},
        {"cron", "cron"}, {"[odd]", "[odd]"}, {"a[b]", "a[b]"}, {"x [y] [z]", "x"}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(serviceNameFromText(c.text), c.name) << c.text;
}

TEST(MonitorPropRules, ComparisonWordsLoadBackOrFallToNotEqual)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(comparisonRow(kComparisonWords[i]), i);
    EXPECT_EQ(comparisonRow("More"), 3);
    EXPECT_EQ(comparisonRow(""), 3);
}

} // namespace
