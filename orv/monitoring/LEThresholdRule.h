// The threshold rules of the checks that compare a whole number with the
// monitor's "value": "more" holds when the figure is at least the value,
// "less" when it is at most the value, "equal" when they are equal, and any
// other word ("not_equal" among them) when they differ. Any thread; no state.
#pragma once

#include <cstdint>
#include <string>

struct LEThresholdRule
{
    // ColorGreen when the rule holds, else ColorRed. Wide enough for the
    // signed and the unsigned 32-bit figures the checks compare: each keeps
    // its own reading of a value such as -1.
    static int compare(const std::string& rule, std::int64_t figure, std::int64_t value);
};
