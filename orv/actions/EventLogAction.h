// The work of the event-log action: one entry in this computer's log (the
// journal, or syslog where there is none) with the product as its source,
// the fixed event id and the type and category of the parameters. On the
// action's thread.
#pragma once

#include "actions/ActionParams.h"

#include <cstdint>

// Every entry's event id: an informational message, code 1.
inline constexpr uint32_t kEventLogEventId = 1073741825u;
// The journal catalog's id of the entries' text ("eventsource.catalog" in
// the program folder).
inline constexpr char kEventLogMessageId[] = "8c2f0d6a4b1e47d3a95e6f70b3c81d24";

// The event type code of the "type" word; any other word is information.
int eventTypeOf(const std::string& word);

// Writes the entry and returns the expanded message; a failed send throws
// LCError naming the log and its socket, with the system's text of the
// error.
std::string writeEventLogEntry(const ActionParams& params, const MacroExpander& expand, const std::string& source);
