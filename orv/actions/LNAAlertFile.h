// Kind 2: appends one time-stamped line to a text file.
// Owned by its monitor (freed through LNAction::dispose); each run on the
// action's own thread.
#pragma once

#include "model/LNAction.h"

#include <string>

class LNAAlertFile : public LNAction
{
public:
    // What a run reads of its parameters, missing keys already turned into
    // their defaults.
    struct Settings
    {
        std::string message;  // macros expanded by execute
        std::string file;     // never expanded
    };

    explicit LNAAlertFile(LNMonitor* monitor);

    static Settings read(const Params& params);

protected:
    ~LNAAlertFile() override;

    void execute() override;
};
