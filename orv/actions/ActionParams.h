// What the system actions' work is given: a copy of the action's parameter
// map taken when the run starts, and the action's macro expansion. Plain
// values; any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

using ActionParams = std::map<std::string, std::string>;
// Expands the macros of a text in place, as LNAction::expandMacros does.
using MacroExpander = std::function<void(std::string&)>;

// The value under the key; a key not in the map reads as an empty text.
std::string paramOf(const ActionParams& params, const std::string& key);

// The decimal number at the start of a text: leading blanks and a sign
// allowed, reading stops at the first other character, 0 without digits;
// saturated at the ends of the 32-bit range.
int leadingNumber(const std::string& text);
