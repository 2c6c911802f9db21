// Kind 6: sends an e-mail over SMTP.
// Owned by its monitor (freed through LNAction::dispose); each run on the
// action's own thread.
#pragma once

#include "actions/MessageStream.h"
#include "model/LNAction.h"

#include <string>

class LCOptions;

class LNAMsgEmail : public LNAction
{
public:
    // What a run reads of its parameters, missing keys already turned into
    // their defaults.
    struct Settings
    {
        std::string message;  // body; macros expanded by execute
        std::string subject;  // macros expanded by execute
        std::string from;
        std::string to;
        bool direct = false;  // "transport" "auto": to the recipient's mail exchanger
    };

    explicit LNAMsgEmail(LNMonitor* monitor);

    static Settings read(const Params& params);
    // One mail with settings whose macros are expanded, through the server
    // of the "mail_" options or straight to the recipient's exchanger.
    // Throws LCError; `closing` ends a dialogue that waits.
    static void send(const Settings& settings, const LCOptions& options, MessageStream::Closing closing = {});

protected:
    ~LNAMsgEmail() override;

    void execute() override;
};
