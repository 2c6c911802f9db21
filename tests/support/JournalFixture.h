// Journal files for the tests, written by systemd-journal-remote from the
// journal's export text, so the reader meets files journald itself could
// have written.
#pragma once

#include <map>
#include <string>
#include <vector>

using JournalEntry = std::map<std::string, std::string>;

// An entry of the given fields, written at `seconds` since 1970.
JournalEntry journalEntry(long long seconds, std::map<std::string, std::string> fields);

// Writes the entries as "<folder>/<name>.journal" and returns its path; empty
// (and a test failure) when systemd-journal-remote is missing or refuses.
std::string writeJournal(const std::string& folder, const std::string& name, const std::vector<JournalEntry>& entries);
