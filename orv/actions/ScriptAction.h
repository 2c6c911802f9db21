// The work of the run-script action: the JScript code of "source" run by
// the installed script engine, then the expression "main" evaluated, with
// "timeout" seconds as the limit. On the action's thread.
#pragma once

#include "actions/ActionParams.h"

#include <chrono>

// The limit of a script whose "timeout" is 0, empty or not a number: the
// action dialog's own default.
inline constexpr std::chrono::seconds kDefaultScriptTimeout{10};

// Returns "Script was executed."; a script that fails, outlasts its limit or
// asks for VBScript throws LCError with the reason, as does the program
// closing under it.
std::string runScriptAction(const ActionParams& params);
