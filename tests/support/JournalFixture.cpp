/*
 * Builds entries as field maps and feeds them as export text to systemd-journal-remote, which
 * writes a journal file at the path.
 */
#include "JournalFixture.h"

#include "RunCommand.h"

#include <gtest/gtest.h>

JournalEntry journalEntry(long long seconds, std::map<std::string, std::string> fields)
{
    fields["__REALTIME_TIMESTAMP"] = std::to_string(seconds * 1000000LL);
    // One fixed boot id puts every entry in the same boot.
    fields["_BOOT_ID"] = "0123456789abcdef0123456789abcdef";
    return fields;
}

std::string writeJournal(const std::string& folder, const std::string& name, const std::vector<JournalEntry>& entries)
{
    std::string text;
    long long monotonic = 1;
    for (const auto& entry : entries) {
        for (const auto& [key, value] : entry)
            text += key + "=" + value + "\n";
        // Monotonic stamps count up from 1 in list order, and a blank line ends each entry.
        text += "__MONOTONIC_TIMESTAMP=" + std::to_string(monotonic++) + "\n\n";
    }
    const std::string path = folder + "/" + name + ".journal";
    const CommandResult r =
        runCommand("/lib/systemd/systemd-journal-remote -o " + shellQuote(path) + " - 2>&1", text);
    EXPECT_EQ(r.status, 0) << r.output;
    return r.status == 0 ? path : std::string();
}
