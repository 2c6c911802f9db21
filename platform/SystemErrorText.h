// The system's own text for an error number (errno), on one line. Any thread.
#pragma once

#include <string>

namespace platform {

// strerror_r's text for the code; never empty ("Unknown error N" at worst).
std::string errnoText(int code);

} // namespace platform
