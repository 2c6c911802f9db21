#include "monitoring/LEThresholdRule.h"

int LEThresholdRule::compare(const std::string& rule, uint32_t figure, uint32_t value)
{
    bool holds;
    if (rule == "more")
        holds = figure >= value;
    else if (rule == "less")
        holds = figure <= value;
    else if (rule == "equal")
        holds = figure == value;
    else
        holds = figure != value;
    return holds ? 1 : 2;
}
