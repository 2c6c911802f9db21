// Runs a shell command for a test and hands back what it printed, to check
// our output against an independent tool (coreutils, Python, xmllint).
#pragma once

#include <string>

struct CommandResult
{
    int status = -1;  // the exit status, or -1 when it could not run
    std::string output;
};

CommandResult runCommand(const std::string& command, const std::string& input = {});

// Quotes a text for the shell.
std::string shellQuote(const std::string& text);
