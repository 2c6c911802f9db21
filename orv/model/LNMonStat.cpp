#include "model/LNMonStat.h"

#include "model/LNEnums.h"

void LNMonStat::record(int color, int interval, int responseTime, const platform::SystemTime& now, std::uint32_t tick)
{
    lastCheck = now;
    lastTick = tick;
    // The first time restarts whenever the history view emptied the history.
    if (history.empty()) {
        firstCheck = now;
        firstTick = tick;
    }
    intervalSum += interval;
    responseSum += responseTime;
    switch (color) {
    case ColorGreen: ++greenCount; break;
    case ColorRed: ++redCount; break;
    case ColorBlack: ++blackCount; break;
    default: break;
    }
    if (!history.empty() && history.back().color == color)
        ++history.back().count;
    else
        history.push_back(TimeColor{1, color, now});
    // One check in, at most one out: the oldest.
    if (++historyChecks > kHistoryChecks) {
        --historyChecks;
        if (--history.front().count == 0)
            history.pop_front();
    }
    changed = true;
}

void LNMonStat::clearHistory()
{
    history.clear();
    historyChecks = 0;
}
