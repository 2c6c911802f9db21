// Where the running program lives: the folder of its executable, which holds
// "config.ini", the languages, the logs and the default project. Any thread.
#pragma once

#include <string>

namespace platform {

// The folder of the running executable (read from /proc/self/exe), without
// a trailing "/". Empty when the link cannot be read.
std::string programFolder();

// True when the folder can be written by this process.
bool folderWritable(const std::string& folder);

} // namespace platform
