// Kind 9: restarts, or shuts down, the computer of the monitor's device.
// Owned by its monitor (freed through LNAction::dispose); each run on the
// action's own thread.
#pragma once

#include "model/LNAction.h"

#include <string>

class LNARestartComp : public LNAction
{
public:
    // What a run reads of its parameters, missing keys already turned into
    // their defaults.
    struct Settings
    {
        std::string user;      // empty: the program's own account
        std::string password;  // "x_passwd"
        std::string message;   // shown before the shutdown; macros expanded by execute
        int timeout = 0;       // seconds before the shutdown
        bool force = false;    // applications closed without asking
        bool shutdown = false; // stays off instead of restarting
    };

    explicit LNARestartComp(LNMonitor* monitor);

    static Settings read(const Params& params);

protected:
    ~LNARestartComp() override;

    void execute() override;
};
