/*
 * Builds the argument vector of the run-program action and hands it to the platform spawn with the
 * working folder. When the spawn fails, the folder is checked on its own, so the error names
 * either the folder or the program.
 */
#include "actions/ProgramAction.h"

#include "common/LCError.h"
#include "common/LCUtils.h"
#include "platform/ProgramRunner.h"

#include <cerrno>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

// Why the working folder cannot be entered, or 0.
int folderError(const std::string& folder)
{
    // An empty folder means none was given, so there is nothing to check.
    if (folder.empty())
        return 0;
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0)
        return errno;
    // stat also succeeds on a plain file, so a path that is not a folder gives ENOTDIR.
    if (!S_ISDIR(st.st_mode))
        return ENOTDIR;
    // Entering a folder needs search permission; when access refuses it, errno holds the reason,
    // such as EACCES.
    return ::access(folder.c_str(), X_OK) == 0 ? 0 : errno;
}

} // namespace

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
    // No application and an empty cmd_line leave no words at all; an empty first word is refused
    // in the same way.
    if (argv.empty() || argv[0].empty())
        throw LCError("No program is given.");
    const std::string folder = LNAction::value(params, "path");
    try {
        platform::startProgram(argv, folder);
    } catch (const std::system_error& e) {
        // The spawn gives one error for both: a folder that cannot be
        // entered is named as the cause before the program.
        if (const int error = folderError(folder))
            throw LCError("Can not enter working folder \"" + folder + "\": " + systemErrorText(error));
        throw LCError("Can not start \"" + argv[0] + "\": " + systemErrorText(e.code().value()));
    }
    return "Application was executed.";
}
