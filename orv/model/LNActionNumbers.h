// The numbers an action reads from its parameters, and its "after" count,
// each by the one number rule (writtenNumber): a stored text the rule does
// not read fails the action's run with the reason instead of running with a
// guessed value, and the action dialog shows it as it stands and refuses it
// at OK. No Qt, no lock; any thread.
#pragma once

#include "model/LNAction.h"

#include <optional>
#include <string>
#include <vector>

namespace LNActionNumbers {

// A stored number the rule does not read, and why, in the rule's words.
struct Fault
{
    std::string key;  // the parameter; "after" for the count
    std::string text;
};

// The parameters an action of `type` reads as whole numbers.
std::vector<std::string> keys(int type);

// The first of them whose stored text the rule does not read, or that lies
// past what the action reads; none at all reads as the action's own value.
// Nothing when every one is read.
std::optional<Fault> fault(int type, const LNAction::Params& params);

// The number under `key` of a parameter fault() passed; `absent` for none.
long number(const LNAction::Params& params, const std::string& key, long absent);

// The "after" count of a project file by the rule: a whole number an int
// holds; none for any other text.
std::optional<int> storedAfter(const std::string& text);
// Why a stored "after" text is not taken.
std::string afterFault(const std::string& text);

} // namespace LNActionNumbers
