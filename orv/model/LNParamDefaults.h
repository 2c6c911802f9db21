// What a monitor's parameter means when its project file lacks the key: the
// one value both the checks and the monitor dialog read for it, so the
// dialog shows what the check does. Constant data; any thread.
#pragma once

#include <string>

namespace LNParamDefaults {

// The value a monitor of `kind` (an LNMonitorKind) reads for a missing
// `key`; "" for keys without one.
std::string of(int kind, const std::string& key);

} // namespace LNParamDefaults
