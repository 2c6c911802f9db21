/*
 * Turns the event-log action's parameters into one platform::EventEntry and hands it to
 * platform::EventLogWriter. eventTypeOf maps the parameter word to a type code; writeEventLogEntry
 * expands the message, fills in the source and fixed ids, writes, and turns an EventLogError into
 * an LCError.
 */
#include "actions/EventLogAction.h"

#include "common/LCError.h"
#include "common/LCUtils.h"
#include "model/LNActionNumbers.h"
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
    // Words are compared exactly, so "Error" or an empty word finds no match and falls through to
    // information.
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
    entry.category = static_cast<uint16_t>(LNActionNumbers::number(params, "category", 0));
    entry.eventId = kEventLogEventId;
    entry.messageId = kEventLogMessageId;
    // The paths are taken before the write so that the error text can still name the journal
    // socket after the writer is gone.
    const platform::EventLogPaths paths = platform::EventLogWriter::defaultPaths();
    try {
        platform::EventLogWriter(paths).write(entry);
    } catch (const platform::EventLogError& e) {
        const int error = e.code().value();
        // When both logs are missing, the error gets its own text; any other failure names the log
        // that refused, which is the journal unless it was absent.
        if (e.journalAbsent() && platform::EventLogWriter::absent(error))
            throw LCError("No system log takes the entry: neither the journal (" +
                          paths.journalSocket + ") nor syslog (" + e.socket() +
                          ") is there.");
        throw LCError(std::string("Can not write the entry to ") + (e.journalAbsent() ? "syslog" : "the journal") + " (" +
                      e.socket() + "): " + systemErrorText(error));
    }
    return text;
}
