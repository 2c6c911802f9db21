#include "actions/EventLogAction.h"

#include "common/LCError.h"
#include "common/LCUtils.h"
#include "platform/EventJournal.h"
#include "platform/EventLogWriter.h"

#include <system_error>

int eventTypeOf(const std::string& word)
{
    static const struct {
        const char* word;
        int type;
    } kTypes[] = {
        {"error", platform::kEventError},
        {"warning", platform::kEventWarning},
        {"information", platform::kEventInformation},
        {"audit_success", platform::kEventAuditSuccess},
        {"audit_failure", platform::kEventAuditFailure},
        {"success", platform::kEventSuccess},
    };
    for (const auto& t : kTypes)
        if (word == t.word)
            return t.type;
    return platform::kEventInformation;
}

std::string writeEventLogEntry(const ActionParams& params, const MacroExpander& expand, const std::string& source)
{
    std::string text = LNAction::value(params, "message");
    expand(text);
    platform::EventEntry entry;
    entry.identifier = source;
    entry.message = text;
    entry.type = eventTypeOf(LNAction::value(params, "type"));
    entry.category = static_cast<uint16_t>(leadingNumber(LNAction::value(params, "category")));
    entry.eventId = kEventLogEventId;
    entry.messageId = kEventLogMessageId;
    try {
        platform::EventLogWriter().write(entry);
    } catch (const std::system_error& e) {
        throw LCError(systemErrorText(e.code().value()));
    }
    return text;
}
