#include "actions/ProgramAction.h"

#include "common/LCError.h"
#include "common/LCUtils.h"
#include "platform/ProgramRunner.h"

#include <cerrno>
#include <stdexcept>
#include <system_error>

std::vector<std::string> programArguments(const ActionParams& params, const MacroExpander& expand)
{
    std::vector<std::string> argv;
    const std::string application = LNAction::value(params, "application");
    if (!application.empty())
        argv.push_back(application);
    std::vector<std::string> words;
    try {
        words = platform::splitWords(LNAction::value(params, "cmd_line"));
    } catch (const std::invalid_argument& e) {
        throw LCError(e.what());
    }
    for (std::string& word : words) {
        expand(word);
        argv.push_back(std::move(word));
    }
    return argv;
}

std::string startProgramAction(const ActionParams& params, const MacroExpander& expand)
{
    const std::vector<std::string> argv = programArguments(params, expand);
    if (argv.empty())
        throw LCError(systemErrorText(ENOENT));
    try {
        platform::startProgram(argv, LNAction::value(params, "path"));
    } catch (const std::system_error& e) {
        throw LCError(systemErrorText(e.code().value()));
    }
    return "Application was executed.";
}
