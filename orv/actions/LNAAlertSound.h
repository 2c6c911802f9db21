// Kind 4: plays a WAVE file on the sound device; the run lasts as long as
// the sound.
// Owned by its monitor (freed through LNAction::dispose); each run on the
// action's own thread.
#pragma once

#include "model/LNAction.h"

#include <string>

class LNAAlertSound : public LNAction
{
public:
    // What a run reads of its parameters, missing keys already turned into
    // their defaults.
    struct Settings
    {
        std::string sound;  // path of the WAVE file
    };

    explicit LNAAlertSound(LNMonitor* monitor);

    static Settings read(const Params& params);

protected:
    ~LNAAlertSound() override;

    void execute() override;
};
