// Kind 7: sends an XMPP message.
// Owned by its monitor (freed through LNAction::dispose); each run on the
// action's own thread.
#pragma once

#include "model/LNAction.h"

#include <string>

class LNAMsgJabber : public LNAction
{
public:
    // What a run reads of its parameters, missing keys already turned into
    // their defaults.
    struct Settings
    {
        std::string message;  // body; macros expanded by execute
        std::string subject;  // macros expanded by execute
        std::string to;
    };

    explicit LNAMsgJabber(LNMonitor* monitor);

    static Settings read(const Params& params);

protected:
    ~LNAMsgJabber() override;

    void execute() override;
};
