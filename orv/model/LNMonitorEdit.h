// The settings the monitor dialog's Apply writes, gathered from the page
// first and written to the monitor in one step under its lock, so a check or
// a firing that reads the monitor meanwhile sees the old settings or the new
// ones, never half of each. No Qt; made on the GUI thread.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

class LNMonitor;

struct LNMonitorEdit
{
    std::string name;
    std::string description;
    std::optional<int> kind;  // none: the monitor keeps its kind
    int interval = 0;
    int timeout = 0;
    // In the order they are written; keys not named stay as they are.
    std::vector<std::pair<std::string, std::string>> params;

    void applyTo(LNMonitor& monitor) const;
};
