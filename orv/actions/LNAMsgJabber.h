// Kind 7: sends an XMPP message.
// Owned by its monitor (freed through LNAction::dispose); each run on the
// action's own thread.
#pragma once

#include "actions/MessageStream.h"
#include "model/LNAction.h"

#include <string>

class LCOptions;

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
    // One message with settings whose macros are expanded, from the account
    // of the "jabber_" options. Throws LCError; `closing` ends a dialogue
    // that waits.
    static void send(const Settings& settings, const LCOptions& options, MessageStream::Closing closing = {});

protected:
    ~LNAMsgJabber() override;

    void execute() override;
};
