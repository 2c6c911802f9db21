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

} // namespace
