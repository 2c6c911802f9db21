// Stands in for journald's native socket: a datagram socket of our own in a
// temporary folder that takes the entries a program sends and parses their
// fields, including entries passed as a memory file. Test thread only.
#pragma once

#include "TempDir.h"

#include <map>
#include <optional>
#include <string>

class JournalListener
{
public:
    JournalListener();
    ~JournalListener();
    JournalListener(const JournalListener&) = delete;
    JournalListener& operator=(const JournalListener&) = delete;

    const std::string& path() const { return path_; }
    // The next entry's fields, or none when nothing came within `ms`.
    std::optional<std::map<std::string, std::string>> receive(int ms = 5000);

    // The fields of a datagram in the journal's native format; none when it
    // is malformed.
    static std::optional<std::map<std::string, std::string>> parse(const std::string& bytes);

private:
    TempDir dir_;
    std::string path_;
    int fd_ = -1;
};
