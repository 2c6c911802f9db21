// The program's automatic start at log-in: an XDG autostart entry
// "<config home>/autostart/Orvanta.desktop" that starts the program from its
// folder. Written or removed at every start and options change, so a moved
// program folder is put right at the next start. No state; GUI thread.
#pragma once

#include <string>

class AutoStartEntry
{
public:
    // $XDG_CONFIG_HOME, or else "$HOME/.config"; empty when neither is set.
    static std::string configHome();
    // The entry's full path; empty without a config home.
    static std::string path();
    // The entry's text for the program file (an absolute path).
    static std::string text(const std::string& programFile);
    // With `on` the entry is written (atomically) for the program file;
    // without, it is removed (a missing entry is no error). Failures are
    // silent, as the option keeps its value: false tells the caller.
    static bool set(bool on, const std::string& programFile);
};
