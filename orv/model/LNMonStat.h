// The statistics of one monitor: check times, sums, colour counts, firings
// and the history of colour runs. A plain value held inside LNMonitor under
// the monitor's lock; readers get copies (LNMonitor::statistics), or only the
// counts (LNMonitor::counts).
//
// The history keeps the latest checks that the activity page's strip can
// show, no more: a monitor that changes colour at every check would
// otherwise add a run per check for as long as the program runs.
#pragma once

#include "platform/SystemTime.h"

#include <cstdint>
#include <deque>

// The activity page's strip: cells 10 x 10 on an 11-pixel pitch from (2, 2);
// a row goes on while the next cell ends inside the frame (x + 21 <
// width - 2), and rows are drawn while their bottom stays above height - 2.
namespace LNStrip {

// How many cells a strip of `width` x `height` pixels shows.
constexpr int cells(int width, int height)
{
    if (width < 15 || height < 14)
        return 0;
    int columns = 1;
    for (int x = 2; x + 21 < width - 2; x += 11)
        ++columns;
    int rows = 0;
    for (int top = 2; top + 10 < height - 2; top += 11)
        ++rows;
    return columns * rows;
}

} // namespace LNStrip

struct LNMonStat
{
    // The most checks the history keeps: what the strip shows at its
    // largest, filling a 3840 x 2160 screen. At most as many runs, so a
    // monitor's history stays within about 1.6 MB however long it runs.
    static constexpr int kHistoryChecks = LNStrip::cells(3840, 2160);

    // What a row of the monitor list shows, without the history.
    struct Counts
    {
        int green = 0;
        int red = 0;
        int black = 0;
    };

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
    // Oldest run first; at most kHistoryChecks checks in all. When the
    // oldest checks go, the oldest run keeps the start of its first check.
    std::deque<TimeColor> history;
    int historyChecks = 0;  // the checks in history
    // Set by every update; the history view clears it once it has drawn.
    bool changed = false;

    // Counts one check that ended in `color`.
    void record(int color, int interval, int responseTime, const platform::SystemTime& now, std::uint32_t tick);
    int countedChecks() const { return greenCount + redCount + blackCount; }
    Counts counts() const { return Counts{greenCount, redCount, blackCount}; }
    // Empties the history; counts, sums and times stay.
    void clearHistory();
};
