// Kind 1: shows a message box and waits, on its own thread, until it is closed.
// Owned by its monitor (freed through LNAction::dispose); each run on the
// action's own thread.
#pragma once

#include "model/LNAction.h"
#include "model/LNUserAlerts.h"

#include <string>

class LNAAlertMsg : public LNAction
{
public:
    // What a run reads of its parameters, missing keys already turned into
    // their defaults.
    struct Settings
    {
        std::string message;  // macros expanded by execute
        std::string caption;
        int icon = LNUserAlerts::IconInformation;
    };

    explicit LNAAlertMsg(LNMonitor* monitor);

    // The box's icon for a "type" word; any other text, empty included,
    // gives the information sign.
    static int iconFor(const std::string& type);

    static Settings read(const Params& params);

protected:
    ~LNAAlertMsg() override;

    void execute() override;
};
