// The statistics of one monitor: check times, sums, colour counts, firings
// and the history of colour runs. A plain value held inside LNMonitor under
// the monitor's lock; readers get copies (LNMonitor::statistics).
#pragma once

#include "platform/SystemTime.h"

#include <cstdint>
#include <vector>

struct LNMonStat
{
    struct TimeColor
    {
        int count = 0;   // checks in this run
        int color = 0;   // an LNColor
        platform::SystemTime start;

        friend bool operator==(const TimeColor&, const TimeColor&) = default;
    };

    // The first check of the current history and the latest one; no value
    // (all fields 0) before the first check.
    platform::SystemTime firstCheck;
    platform::SystemTime lastCheck;
    // Milliseconds since the system started, at those checks.
    std::uint32_t firstTick = 0;
    std::uint32_t lastTick = 0;
    // 64 bits: a monitor runs for months, and the milliseconds of its
    // responses pass 2^31 within weeks.
    std::int64_t intervalSum = 0;  // seconds
    std::int64_t responseSum = 0;  // milliseconds
    int greenCount = 0;
    int redCount = 0;
    int blackCount = 0;
    int firings = 0;
    std::vector<TimeColor> history;  // oldest run first
    // Set by every update; the history view clears it once it has drawn.
    bool changed = false;

    // Counts one check that ended in `color`.
    void record(int color, int interval, int responseTime, const platform::SystemTime& now, std::uint32_t tick);
    int countedChecks() const { return greenCount + redCount + blackCount; }
};
