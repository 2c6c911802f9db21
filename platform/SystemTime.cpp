/*
 * Turns a system_clock point into local calendar fields through localtime_r, keeping the
 * milliseconds that std::tm drops; localNow applies this to the current time.
 */
#include "platform/SystemTime.h"

#include <ctime>

namespace platform {

SystemTime toLocalSystemTime(std::chrono::system_clock::time_point when)
{
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(when.time_since_epoch()).count();
    // Splits into whole seconds and a remainder. For -1500 ms, C++ division gives -1 s and -500
    // ms, which the step below turns into -2 s and 500 ms.
    std::time_t secs = static_cast<std::time_t>(ms / 1000);
    long rest = static_cast<long>(ms % 1000);
    if (rest < 0) {  // before 1970: floor, so the fields stay in range
        rest += 1000;
        --secs;
    }
    std::tm tm{};
    // A time that localtime_r cannot convert gives a SystemTime with every field 0 rather than an
    // exception.
    if (!::localtime_r(&secs, &tm))
        return SystemTime{};
    SystemTime t;
    t.year = static_cast<std::uint16_t>(tm.tm_year + 1900);
    t.month = static_cast<std::uint16_t>(tm.tm_mon + 1);
    t.dayOfWeek = static_cast<std::uint16_t>(tm.tm_wday);
    t.day = static_cast<std::uint16_t>(tm.tm_mday);
    t.hour = static_cast<std::uint16_t>(tm.tm_hour);
    t.minute = static_cast<std::uint16_t>(tm.tm_min);
    t.second = static_cast<std::uint16_t>(tm.tm_sec);
    t.milliseconds = static_cast<std::uint16_t>(rest);
    return t;
}

SystemTime localNow()
{
    return toLocalSystemTime(std::chrono::system_clock::now());
}

} // namespace platform
