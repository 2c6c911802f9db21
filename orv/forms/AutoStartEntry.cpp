#include "forms/AutoStartEntry.h"

#include "platform/AtomicFile.h"
#include "platform/FileAttributes.h"
#include "common/ProductName.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

// The Exec key's quoting: inside double quotes, '"', '`', '$' and '\' are
// written with a backslash before them.
std::string quotedArgument(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

} // namespace

std::string AutoStartEntry::configHome()
{
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        return xdg;
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.config";
    return {};
}

std::string AutoStartEntry::path()
{
    const std::string home = configHome();
    return home.empty() ? std::string() : home + "/autostart/" + kProductName + ".desktop";
}

std::string AutoStartEntry::text(const std::string& programFile)
{
    // Escapes of the desktop-entry string type itself come on top of the
    // Exec quoting: each backslash is written twice.
    std::string exec;
    for (char c : quotedArgument(programFile)) {
        if (c == '\\')
            exec += '\\';
        exec += c;
    }
    return std::string("[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=") + kProductName + "\n"
           "Exec=" + exec + "\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool AutoStartEntry::set(bool on, const std::string& programFile)
{
    const std::string file = path();
    if (file.empty())
        return false;
    std::error_code ec;
    if (!on) {
        std::filesystem::remove(file, ec);
        return !ec;
    }
    // Each folder made on the way is as its own folder gives.
    if (platform::makeFolders(platform::folderOf(file)) != 0)
        return false;
    return platform::writeFileAtomically(file, text(programFile), 0644) == 0;
}
