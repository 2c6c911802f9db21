// Kind 3: shows a balloon at the main window's tray icon, or as a desktop
// notification, and does not wait for it to go.
// Owned by its monitor (freed through LNAction::dispose); each run on the
// action's own thread.
#pragma once

#include "model/LNAction.h"

#include <cstdint>
#include <string>

class LNAAlertPopup : public LNAction
{
public:
    // What a run reads of its parameters, missing keys already turned into
    // their defaults.
    struct Settings
    {
        std::string message;           // macros expanded by execute
        std::int64_t milliseconds = 0;  // display time; 0 or less: the desktop's own
    };

    explicit LNAAlertPopup(LNMonitor* monitor);

    static Settings read(const Params& params);

protected:
    ~LNAAlertPopup() override;

    void execute() override;
};
