// The threshold rules of the checks that compare a whole number with the
// monitor's "value": "more" holds when the figure is at least the value,
// "less" when it is at most the value, "equal" when they are equal, and any
// other word ("not_equal" among them) when they differ. Any thread; no state.
#pragma once

#include <cstdint>
#include <string>

struct LEThresholdRule
{
    // 1 (green) when the rule holds, else 2 (red).
    static int compare(const std::string& rule, uint32_t figure, uint32_t value);
};
