// The memory figure of the main window's status bar. Any thread; no state.
#pragma once

#include <cstdint>

// The resident set of this process in bytes (the Linux counterpart of the
// working set); 0 when it cannot be read.
std::uint64_t workingSetSize();
