// The decisions the program entry takes before the first window exists:
// whether it runs under the service program, whether the splash shows, and
// whether Qt must draw offscreen. No state; GUI thread, before other threads.
#pragma once

#include <string>

class OrvStartUp
{
public:
    // Only a command line that is exactly "-service" (one argument, that
    // text, that letter case) is the service switch.
    static bool isServiceSwitch(int argc, const char* const* argv);

    // Key "welcome" of section "general" of the folder's "config.ini", read
    // straight from the file: any integer but 0 is true; a missing file,
    // key or integer means true.
    static bool splashWanted(const std::string& folderWithSlash);

    // True when no display is at hand (neither DISPLAY nor WAYLAND_DISPLAY)
    // and no Qt platform is chosen: a service has nowhere else to draw.
    static bool needsOffscreen();

    // Raises the open-file soft limit to the hard limit: every running check
    // holds a socket. Returns the soft limit in force afterwards (-1 when it
    // cannot be read; a limit without bound reads as the largest long).
    static long raiseOpenFileLimit();
};
