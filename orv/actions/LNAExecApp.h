// Kind 5: starts a program.
// Owned by its monitor (freed through LNAction::dispose); each run on the
// action's own thread.
#pragma once

#include "model/LNAction.h"

#include <string>

class LNAExecApp : public LNAction
{
public:
    // What a run reads of its parameters, missing keys already turned into
    // their defaults.
    struct Settings
    {
        std::string application;  // the program, the first part of the command line
        std::string cmdLine;      // the arguments; macros expanded by execute
        std::string path;         // working folder; empty: the program's own
    };

    explicit LNAExecApp(LNMonitor* monitor);

    static Settings read(const Params& params);

protected:
    ~LNAExecApp() override;

    void execute() override;
};
