// What the system actions' work is given: a copy of the action's parameter
// map taken when the run starts, and the action's macro expansion. Plain
// values; any thread.
#pragma once

#include "common/LCUtils.h"
#include "model/LNAction.h"

#include <functional>
#include <string>

using ActionParams = LNAction::Params;
// Expands the macros of a text in place, as LNAction::expandMacros does.
using MacroExpander = std::function<void(std::string&)>;

