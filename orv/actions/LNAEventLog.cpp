/*
 * Action kind 8 writes an event-log entry. execute hands the run's parameters, a macro expander
 * bound to this action and the fixed event source (the product name) to writeEventLogEntry. That
 * function's returned text becomes the result. read and eventTypeFor map the parameters to
 * settings.
 */
#include "actions/LNAEventLog.h"

#include "actions/EventLogAction.h"

#include "common/LCError.h"
#include "common/LCUtils.h"
#include "common/ProductName.h"
#include "model/LNActionNumbers.h"
#include "model/LNEnums.h"

LNAEventLog::LNAEventLog(LNMonitor* monitor) : LNAction(monitor, ActionEventLog), eventSource_(kProductName), messageFile_("eventsource.dll") {}

LNAEventLog::~LNAEventLog() = default;

// Linear search in a fixed table with exact, case-sensitive words; "Error" or an empty type falls
// back to information (4).
int LNAEventLog::eventTypeFor(const std::string& type)
{
    static const struct {
        const char* word;
        int type;
    } kTypes[] = {
        {"error", EventError},     {"warning", EventWarning},           {"information", EventInformation},
        {"success", EventSuccess}, {"audit_failure", EventAuditFailure}, {"audit_success", EventAuditSuccess},
    };
    for (const auto& t : kTypes)
        if (type == t.word)
            return t.type;
    return EventInformation;
}

LNAEventLog::Settings LNAEventLog::read(const Params& params)
{
    Settings s;
    s.message = value(params, "message");
    s.eventType = eventTypeFor(value(params, "type"));
    // Uses LNActionNumbers with 0 as the default; the int cast narrows its result.
    s.category = static_cast<int>(LNActionNumbers::number(params, "category", 0));
    return s;
}

void LNAEventLog::execute()
{
    setResult(writeEventLogEntry(runParams(), [this](std::string& text) { expandMacros(text); }, eventSource_));
}
