/*
 * Checks LEThresholdRule::compare against a table of rules, figures and values. A figure equal to
 * the value gets 1 under both "more" and "less".
 */
#include "monitoring/LEThresholdRule.h"

#include <gtest/gtest.h>

namespace {

TEST(LEThresholdRule, RulesCompareAsTheConventionsSay)
{
    struct Case { const char* rule; uint32_t figure, value; int result; };
    // Rule names match exactly: an empty or capitalised name gets 2. The largest unsigned figure
    // still counts as more.
    const Case cases[] = {
        {"more", 90, 90, 1},   {"more", 89, 90, 2},      {"more", 0, 0, 1},
        {"less", 50, 50, 1},   {"less", 51, 50, 2},      {"less", 0, 0, 1},     {"less", 1, 0, 2},
        {"equal", 3, 3, 1},    {"equal", 4, 3, 2},
        {"not_equal", 3, 3, 2}, {"not_equal", 4, 3, 1}, {"", 3, 3, 2},         {"More", 90, 90, 2},
        {"more", 0xFFFFFFFFu, 1, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LEThresholdRule::compare(c.rule, c.figure, c.value), c.result)
            << c.rule << " " << c.figure << " " << c.value;
}

} // namespace
