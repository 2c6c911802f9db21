// A failed action run told where a headless program's user looks: one line
// in the maintain log and, when a journal is set (the service sets one),
// the same line in the journal at warning priority. The action log is kept
// in memory for the window; a service has no window to read it. Any thread
// (each run reports on its own); the journal is set on the GUI thread.
// Lock: a mutex of its own around the journal, a leaf, never held while the
// journal is called.
#pragma once

#include "logs/LCActionRecord.h"

#include <functional>
#include <string>

class LCActionFailureReport
{
public:
    using Journal = std::function<void(const std::string& line)>;

    // The line of a run's record whose IS_ERROR is set: the action's name,
    // its kind, its monitor and device, and the error text (cut at a sane
    // length); "" for any other record. The text is the action log's own,
    // which no kind lets a password into.
    static std::string line(const LCActionRecord& record);
    // Writes the line of a failed run's record; nothing for any other.
    static void report(const LCActionRecord& record);
    // Where the lines also go; empty: the maintain log only.
    static void setJournal(Journal journal);

    // The word for an action kind code ("e-mail", "service restart"...).
    static std::string kindWord(int type);
};
