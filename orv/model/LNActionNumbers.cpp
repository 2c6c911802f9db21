/*
 * Checks an action's numeric parameters against a fixed table of per-kind ranges and words the
 * reason when one is refused. fault() walks the rules for the action's type and stops at the first
 * refused text. number() then reads the values that passed. storedAfter() and afterFault() apply
 * the same number rule to the "after" count.
 */
#include "model/LNActionNumbers.h"

#include "common/LCUtils.h"
#include "model/LNEnums.h"

#include <climits>

namespace LNActionNumbers {

namespace {

struct Rule
{
    int type;
    const char* key;
    const char* what;
    // Both bounds are inclusive, since fault() refuses only below low or above high.
    long low;
    long high;
};

// Seconds are read as an int; the event category is stored in 16 bits.
constexpr Rule kRules[] = {
    {ActionAlertPopup, "timeout", "time the message is shown", INT_MIN, INT_MAX},
    {ActionEventLog, "category", "event category", 0, 65535},
    {ActionRestartComp, "timeout", "delay", INT_MIN, INT_MAX},
    {ActionExecScript, "timeout", "time limit", INT_MIN, INT_MAX},
};

std::string ruleText(const char* what, const std::string& text, long low, long high)
{
    // Example: a category of 70000 reads as a number but exceeds 65535, so its reason names the
    // range 0 to 65535.
    const std::string named = std::string("The ") + what + " " + quotedValue(text);
    // Written as a number, it is one, only out of the range.
    if (writtenNumber(text) || writtenPastLong(text))
        return named + " is not a whole number from " + std::to_string(low) + " to " + std::to_string(high) + ".";
    // Text that is not written as a number at all gets no range in its reason.
    return named + " is not a whole number.";
}

} // namespace

std::vector<std::string> keys(int type)
{
    std::vector<std::string> out;
    for (const Rule& rule : kRules)
        if (rule.type == type)
            out.emplace_back(rule.key);
    return out;
}

std::optional<Fault> fault(int type, const LNAction::Params& params)
{
    for (const Rule& rule : kRules) {
        if (rule.type != type)
            continue;
        const std::string text = LNAction::value(params, rule.key);
        // An empty or missing value is not a fault: the action uses its own default.
        if (text.empty())
            continue;
        const std::optional<long> number = writtenNumber(text);
        if (!number || *number < rule.low || *number > rule.high)
            return Fault{rule.key, ruleText(rule.what, text, rule.low, rule.high)};
    }
    return std::nullopt;
}

long number(const LNAction::Params& params, const std::string& key, long absent)
{
    const std::string text = LNAction::value(params, key);
    // An empty or unreadable text gives `absent`.
    return text.empty() ? absent : writtenNumber(text).value_or(absent);
}

std::optional<int> storedAfter(const std::string& text)
{
    const std::optional<long> number = writtenNumber(text);
    // A number the rule reads but an int cannot hold gives none, the same as unreadable text.
    if (!number || *number < INT_MIN || *number > INT_MAX)
        return std::nullopt;
    return static_cast<int>(*number);
}

std::string afterFault(const std::string& text)
{
    return ruleText("count of results in a row", text, INT_MIN, INT_MAX);
}

} // namespace LNActionNumbers
