/*
 * Turns a rule word and two whole numbers into green or red.
 */
#include "monitoring/LEThresholdRule.h"

#include "model/LNEnums.h"

int LEThresholdRule::compare(const std::string& rule, std::int64_t figure, std::int64_t value)
{
    bool holds;
    // The bounds are inclusive: rule "more" with figure 5 and value 5 is green.
    if (rule == "more")
        holds = figure >= value;
    else if (rule == "less")
        holds = figure <= value;
    else if (rule == "equal")
        holds = figure == value;
    else
        holds = figure != value;
    return holds ? ColorGreen : ColorRed;
}
