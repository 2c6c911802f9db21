/*
 * Builds a journal filter from the monitor's parameters, counts the matching records of the named
 * journal through platform::EventJournal, and compares the matched count with the threshold. Only
 * this computer is read. A remote target, an unreadable "from" or a failed journal read each
 * become an LCError, which the probe reports as black. The status text gives both the matched and
 * the total count.
 */
#include "monitoring/LEWinEventLog.h"

#include "platform/EventJournal.h"
#include "common/LCError.h"
#include "common/LCUtils.h"
#include "monitoring/LEParamRules.h"
#include "monitoring/LEThresholdRule.h"
#include "monitoring/LEWinTarget.h"
#include "model/LNMonitor.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <stdexcept>

namespace {

// Maps the monitor's type word to the journal's event type; an unknown word falls back to
// information rather than failing.
int typeCode(const std::string& word)
{
    if (word == "error")
        return platform::kEventError;
    if (word == "warning")
        return platform::kEventWarning;
    if (word == "audit_success")
        return platform::kEventAuditSuccess;
    if (word == "audit_failure")
        return platform::kEventAuditFailure;
    if (word == "success")
        return platform::kEventSuccess;
    return platform::kEventInformation;  // "information" and every other word
}

} // namespace

LEWinEventLog::~LEWinEventLog() = default;

int LEWinEventLog::check()
{
    return check_with(&check_monitor);
}

int LEWinEventLog::check_monitor(LNMonitor& monitor, std::string& status)
{
    if (!LEWinTarget::of(monitor).local)
        throw LCError("The event log of another computer is not available here: only this computer's journal can be read.");

    platform::EventFilter filter;
    const std::string source = monitor.getParam("source");
    // A source of blanks names none, as the dialog takes it.
    if (!LEParamRules::isBlank(source))
        filter.source = source;
    const std::string id = monitor.getParam("id");
    // An id that eventId cannot read is filtered as event 0.
    if (!id.empty())
        filter.eventId = static_cast<uint32_t>(LEParamRules::eventId(id).value_or(0));
    const std::string from = monitor.getParam("from");
    if (!from.empty()) {
        // A "from" that is no number must neither stop the program nor pass as 0.
        const std::optional<std::int64_t> seconds = LEParamRules::fromSeconds(from);
        if (!seconds)
            throw LCError(LEParamRules::fault(MonitorEventLog, [&](const std::string& key) {
                              return monitor.getParam(key);
                          })->text);
        filter.notBefore = *seconds;
    }
    const std::string last = monitor.getParam("last");
    if (!last.empty()) {
        // "last" is in hours: last 24 puts the cutoff 86,400 seconds before now.
        const int64_t cutoff = static_cast<int64_t>(std::time(nullptr)) - static_cast<int64_t>(LEParamRules::threshold(last)) * 3600;
        // With both "from" and "last" set, the later bound wins, so the narrower window applies.
        if (!filter.notBefore || cutoff > *filter.notBefore)
            filter.notBefore = cutoff;
    }
    const std::string type = monitor.getParam("type");
    if (!type.empty())
        filter.type = typeCode(type);
    const std::string message = monitor.getParam("message");
    if (!message.empty())
        filter.message = message;

    platform::EventCount count;
    try {
        count = platform::EventJournal().count(monitor.getParam("journal"), filter);
    } catch (const std::runtime_error& e) {
        // Journal errors keep their own text but become LCError, so the probe shows them as black.
        throw LCError(e.what());
    }
    char text[96];
    // The buffer of 96 bytes holds the sentence with two ten-digit counts.
    std::snprintf(text, sizeof text, "Events matched: %u out of %u.", count.matched, count.total);
    status = text;
    return LEThresholdRule::compare(monitor.getParam("rule"), count.matched,
                              LEParamRules::threshold(monitor.getParam("value")));
}
