/*
 * Answers the entry's start-up questions from the command line, the environment, the folder's
 * config.ini and the process's open-file limits, with no state kept between calls.
 */
#include "app/OrvStartUp.h"

#include "platform/IniDocument.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sys/resource.h>

namespace {

bool isSet(const char* name)
{
    // A variable that is set but empty counts as unset.
    const char* value = std::getenv(name);
    return value && *value;
}

// The file's integer, as the INI reader of the form library reads a
// boolean: blanks around it allowed, an optional sign, digits only.
bool readInteger(std::string text, long& value)
{
    const auto first = text.find_first_not_of(" \t");
    const auto last = text.find_last_not_of(" \t");
    if (first == std::string::npos)
        return false;
    text = text.substr(first, last - first + 1);
    std::size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    // A lone sign is refused, and so are more than 18 digits; for example " -5 " gives -5, while
    // "+" or "1x" gives false.
    if (i == text.size() || text.size() - i > 18)
        return false;
    for (std::size_t j = i; j < text.size(); ++j)
        if (!std::isdigit(static_cast<unsigned char>(text[j])))
            return false;
    value = std::strtol(text.c_str(), nullptr, 10);
    return true;
}

} // namespace

bool OrvStartUp::isServiceSwitch(int argc, const char* const* argv)
{
    return argc == 2 && argv[1] && std::strcmp(argv[1], "-service") == 0;
}

bool OrvStartUp::splashWanted(const std::string& folderWithSlash)
{
    platform::IniDocument ini;
    if (!ini.load(folderWithSlash + "config.ini"))
        return true;
    long value = 0;
    // A missing key reads as empty text, which readInteger refuses, so it too means true.
    if (!readInteger(ini.readString("general", "welcome", ""), value))
        return true;
    return value != 0;
}

bool OrvStartUp::needsOffscreen()
{
    return !isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY") && !isSet("QT_QPA_PLATFORM");
}

long OrvStartUp::raiseOpenFileLimit()
{
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0)
        return -1;
    if (files.rlim_cur != files.rlim_max) {
        rlimit raised = files;
        raised.rlim_cur = files.rlim_max;
        // Where raising fails, the old soft limit stays and is returned; for example a soft limit
        // of 1024 under a hard limit of 4096 gives 4096 on success and 1024 otherwise.
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            files = raised;
    }
    if (files.rlim_cur == RLIM_INFINITY || files.rlim_cur > static_cast<rlim_t>(std::numeric_limits<long>::max()))
        return std::numeric_limits<long>::max();
    return static_cast<long>(files.rlim_cur);
}
