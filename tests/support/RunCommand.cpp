/*
 * Runs a shell command through popen and collects its standard output and exit status; any input
 * is fed from a temporary file.
 */
#include "RunCommand.h"

#include "TempDir.h"

#include <cstdio>
#include <sys/wait.h>

CommandResult runCommand(const std::string& command, const std::string& input)
{
    CommandResult r;
    std::string cmd = command;
    TempDir tmp;
    if (!input.empty()) {
        tmp.write("stdin", input);
        // The parentheses send the file to the whole command, pipelines included.
        cmd = "(" + command + ") < " + shellQuote(tmp.file("stdin"));
    }
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p)
        return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        r.output.append(buf, n);
    const int st = ::pclose(p);
    // A command ended by a signal gives status -1.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

std::string shellQuote(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        // Each single quote closes the quoting, adds an escaped quote and reopens the quoting:
        // it's becomes 'it'\''s'.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}
