// The work of the run-program action: starts "application" with the words
// of "cmd_line" as its arguments, in "path", without a shell and without
// waiting for it. On the action's thread.
#pragma once

#include "actions/ActionParams.h"

#include <string>
#include <vector>

// The argument vector: "application" as one word (never split), then the
// words of "cmd_line", each expanded after the split, so a macro's value
// stays one argument whatever it holds. With "application" empty the first
// word is the program. Throws LCError for an unclosed quote.
std::vector<std::string> programArguments(const ActionParams& params, const MacroExpander& expand);

// Starts the program; returns "Application was executed.". A program that
// cannot be started throws LCError naming the program, or the working
// folder when that is the cause, with the system's text of the error.
std::string startProgramAction(const ActionParams& params, const MacroExpander& expand);
