#include "model/LNMonStat.h"

#include "model/LNEnums.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The sums grow for as long as the monitor runs: a check every 30 s that
// takes 30 s passes 2^31 milliseconds in under a month.
TEST(MonStat, SumsKeepCountingPastThirtyTwoBits)
{
    struct Case
    {
        const char* name;
        int interval;
        int response;
        int checks;
        std::int64_t startInterval;  // sums as a long run left them
        std::int64_t startResponse;
    };
    const Case cases[] = {
        {"a month of slow checks", 30, 30000, 100000, 0, 0},
        {"interval sum near the limit", 3600, 5, 3, 2147483000, 0},
    };
    const platform::SystemTime now{2024, 5, 0, 6, 10, 0, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LNMonStat s;
        s.intervalSum = c.startInterval;
        s.responseSum = c.startResponse;
        for (int i = 0; i < c.checks; ++i)
            s.record(ColorGreen, c.interval, c.response, now, 0);
        EXPECT_EQ(s.intervalSum, c.startInterval + std::int64_t{c.interval} * c.checks);
        EXPECT_EQ(s.responseSum, c.startResponse + std::int64_t{c.response} * c.checks);
        EXPECT_EQ(s.greenCount, c.checks);
        ASSERT_EQ(s.history.size(), 1u);
    }
}

// A monitor that runs for a year keeps only the checks the activity strip
// can show: the latest ones, whatever its colours do, while its counts go on.
TEST(MonStat, TheHistoryKeepsOnlyTheLatestChecksTheStripCanShow)
{
    struct Case
    {
        const char* name;
        int runLength;  // checks of one colour before it changes
    };
    const Case cases[] = {
        {"a colour change at every check", 1},
        {"runs of three", 3},
        {"one colour throughout", 0},
    };
    const int kept = LNMonStat::kHistoryChecks;
    const int total = 2 * kept + 5;
    const auto colorOf = [](const Case& c, int check) {
        return c.runLength == 0 || (check / c.runLength) % 2 == 0 ? ColorGreen : ColorRed;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LNMonStat s;
        const platform::SystemTime when{2024, 1, 0, 1, 0, 0, 0, 0};
        for (int i = 0; i < total; ++i)
            s.record(colorOf(c, i), 60, 1, when, static_cast<std::uint32_t>(i));
        EXPECT_EQ(s.countedChecks(), total);
        EXPECT_EQ(s.greenCount + s.redCount, total);
        EXPECT_EQ(s.historyChecks, kept);
        // The kept checks, run by run, are the latest ones in order.
        int check = total - kept;
        for (const LNMonStat::TimeColor& run : s.history) {
            ASSERT_GT(run.count, 0);
            for (int k = 0; k < run.count; ++k, ++check)
                ASSERT_EQ(run.color, colorOf(c, check)) << "check " << check;
        }
        EXPECT_EQ(check, total);
        // Cleared, it fills again from nothing.
        s.clearHistory();
        s.record(ColorBlack, 60, 1, platform::SystemTime{}, 0);
        EXPECT_EQ(s.historyChecks, 1);
        ASSERT_EQ(s.history.size(), 1u);
        EXPECT_EQ(s.countedChecks(), total + 1);
    }
}

} // namespace
