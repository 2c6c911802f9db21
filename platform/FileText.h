// Reads a whole file into memory. Any thread.
#pragma once

#include <optional>
#include <string>

namespace platform {

// The file's bytes, or nothing with errno set when it cannot be opened or
// read (a directory, a /proc entry whose process has gone). Unlike reading
// through a stream buffer iterator, a read error here is a plain "nothing",
// never an exception thrown through the caller.
std::optional<std::string> readFileText(const std::string& path);

} // namespace platform
