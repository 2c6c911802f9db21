// A local date and time broken into fields, as the monitor history, the log
// records and the time texts carry it (the Windows SYSTEMTIME layout). A plain
// value; any thread.
#pragma once

#include <chrono>
#include <cstdint>

namespace platform {

struct SystemTime
{
    std::uint16_t year = 0;
    std::uint16_t month = 0;      // 1 to 12
    std::uint16_t dayOfWeek = 0;  // 0 = Sunday
    std::uint16_t day = 0;        // 1 to 31
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    std::uint16_t second = 0;
    std::uint16_t milliseconds = 0;

    friend bool operator==(const SystemTime&, const SystemTime&) = default;
};

// The local time now, to the millisecond.
SystemTime localNow();
// A point in time as local time (the process's time zone).
SystemTime toLocalSystemTime(std::chrono::system_clock::time_point when);

} // namespace platform
