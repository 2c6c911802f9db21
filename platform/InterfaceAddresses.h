// The addresses of this computer's network interfaces (getifaddrs), as
// texts. Any thread; no state.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Dotted IPv4 texts and IPv6 texts of every interface that is up or down,
// loopback included; empty when the enumeration fails.
std::vector<std::string> interfaceAddresses();

} // namespace platform
