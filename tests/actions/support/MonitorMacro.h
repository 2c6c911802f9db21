// The macro expansion the action tests hand to the actions, as the action's
// monitor "web01" would fill it in.
#pragma once

#include <string>

inline void expandWeb01(std::string& text)
{
    const std::string macro = "%MONITOR_NAME%";
    const size_t at = text.find(macro);
    if (at != std::string::npos)
        text.replace(at, macro.size(), "web01");
}
