// The Linux stand-in for finding a program's main window by its class and
// posting it a message: a Unix local socket named after the window class in
// the user's runtime folder, which the window listens on. This side sends
// one request line ("close", "show") and waits briefly for "ok". Any thread;
// no state.
#pragma once

#include <string>

namespace platform {

// $XDG_RUNTIME_DIR, or else "/tmp/orvanta-<uid>", made with mode 0700 when
// missing. Empty when there is none this user alone owns.
std::string runtimeFolder();

// "<runtime folder>/<window class>"; empty without a runtime folder.
std::string windowChannelPath(const std::string& windowClass);

// True when a window of that class took the request (it answered "ok"
// within the time-out). False when none listens or it did not answer.
bool sendWindowRequest(const std::string& windowClass, const std::string& request, int timeoutMs = 2000);

} // namespace platform
