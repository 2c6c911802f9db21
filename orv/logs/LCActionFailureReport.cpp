/*
 * Turns a failed action run's record into one log line and writes it to the maintain log and, when
 * a journal is set, to that callback too. report() builds the line with line(), which names the
 * action kind through kindWord(). setJournal() swaps the callback under journalLock, and report()
 * takes a copy under that lock and calls it outside the lock.
 */
#include "logs/LCActionFailureReport.h"

#include "common/LCMaintainLog.h"
#include "common/LCUtils.h"

#include <iterator>
#include <mutex>

namespace {

std::mutex journalLock;
LCActionFailureReport::Journal& journal()
{
    static LCActionFailureReport::Journal j;  // guarded by journalLock
    return j;
}

// A log line is one line, and an SMTP reply or a script's error can be long.
std::string shown(const std::string& text)
{
    return logLineText(text, 1000);
}

} // namespace

std::string LCActionFailureReport::kindWord(int type)
{
    static const char* const kWords[] = {"message box", "file line",    "tray balloon",     "sound",
                                         "program",     "e-mail",       "XMPP message",     "event log",
                                         "computer restart", "service restart", "script"};
    // Codes start at 1, so type 1 gives "message box" and 11 gives "script"; 0, 12 or a negative
    // code falls through to "kind 0" and the like.
    if (type >= 1 && type <= static_cast<int>(std::size(kWords)))
        return kWords[type - 1];
    return "kind " + std::to_string(type);
}

std::string LCActionFailureReport::line(const LCActionRecord& record)
{
    // Only the exact text "true" marks a failed run; any other value gives "".
    if (record.value("IS_ERROR") != "true")
        return "";
    return "Action \"" + shown(record.value("ACTION_NAME")) + "\" (" + kindWord(record.intValue("ACTION_TYPE")) +
           ") of monitor \"" + shown(record.value("MONITOR_NAME")) + "\" on \"" + shown(record.value("DEVICE_NAME")) +
           "\" failed: " + shown(record.value("RESULT"));
}

void LCActionFailureReport::report(const LCActionRecord& record)
{
    const std::string text = line(record);
    if (text.empty())
        return;
    ORV_LOG(LM_NOTICE, ACE_TEXT("%T  %C\n"), text.c_str());
    Journal copy;
    {
        std::lock_guard<std::mutex> guard(journalLock);
        // Calling a copy outside the lock lets setJournal() run while the journal is still being
        // called.
        copy = journal();
    }
    if (copy)
        copy(text);
}

void LCActionFailureReport::setJournal(Journal j)
{
    std::lock_guard<std::mutex> guard(journalLock);
    journal() = std::move(j);
}
