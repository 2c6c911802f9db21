#include "support/TestClock.h"

#include "monitoring/QplAoScheduler.h"

#include <atomic>
#include <cstdint>

namespace {
std::atomic<std::int64_t> offsetUsec{0};
}

ACE_Time_Value TestClock::now()
{
    ACE_Time_Value t = QplAoScheduler::monotonic_now();
    const std::int64_t off = offsetUsec.load();
    return t + ACE_Time_Value(static_cast<time_t>(off / 1000000), static_cast<suseconds_t>(off % 1000000));
}

void TestClock::advance(const ACE_Time_Value& by)
{
    offsetUsec += static_cast<std::int64_t>(by.sec()) * 1000000 + by.usec();
}
