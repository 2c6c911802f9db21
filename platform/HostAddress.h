// The first IPv4 address the system's resolver gives for a host name (or
// the dotted address itself), as the text inet_ntop writes. Blocks for as
// long as the resolver takes: callers that must not wait run it on a thread
// of their own.
#pragma once

#include <string>

namespace platform {

// "" when the name has no IPv4 address.
std::string firstIPv4Address(const std::string& host);

} // namespace platform
