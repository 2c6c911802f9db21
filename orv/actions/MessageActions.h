// The work of the e-mail and XMPP message actions, apart from the action
// objects: each takes the run's copy of the parameter map, the options and
// the macro expansion, sends, and returns the result text (the expanded
// body). Failures are LCError. The caller's thread; nothing shared.
#pragma once

#include "actions/MessageStream.h"

#include <functional>
#include <map>
#include <string>

class LCOptions;

using MessageParams = std::map<std::string, std::string>;
// Replaces the macros in a text, with the data of the action's run.
using MacroExpander = std::function<void(std::string&)>;

// "message" and "subject" expanded, "from" and "to" as they are, "transport"
// "auto" for direct delivery; the server from the "mail_" options.
std::string runEmailAction(const MessageParams& params, const LCOptions& options, const MacroExpander& expand,
                           MessageStream::Closing closing = {});

// "message" and "subject" expanded, "to" as it is; the account and server
// from the "jabber_" options.
std::string runJabberAction(const MessageParams& params, const LCOptions& options, const MacroExpander& expand,
                            MessageStream::Closing closing = {});
