// Kind 10: restarts a service on the computer of the monitor's device.
// Owned by its monitor (freed through LNAction::dispose); each run on the
// action's own thread.
#pragma once

#include "model/LNAction.h"

#include <string>

class LNARestartServ : public LNAction
{
public:
    // What a run reads of its parameters, missing keys already turned into
    // their defaults.
    struct Settings
    {
        std::string user;      // empty: the program's own account
        std::string password;  // "x_passwd"
        std::string service;
    };

    explicit LNARestartServ(LNMonitor* monitor);

    static Settings read(const Params& params);

protected:
    ~LNARestartServ() override;

    void execute() override;
};
