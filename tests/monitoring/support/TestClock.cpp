#include "support/TestClock.h"

#include "monitoring/QplAoScheduler.h"

#include <atomic>
#include <cstdint>

namespace {

std::atomic<std::int64_t> offsetUsec{0};
// The monotonic clock when the hold began; -1 while the clock runs.
std::atomic<std::int64_t> heldAtUsec{-1};

std::int64_t monotonicUsec()
{
    const ACE_Time_Value t = QplAoScheduler::monotonic_now();
    return static_cast<std::int64_t>(t.sec()) * 1000000 + t.usec();
}

} // namespace

ACE_Time_Value TestClock::now()
{
    const std::int64_t held = heldAtUsec.load();
    const std::int64_t usec = (held >= 0 ? held : monotonicUsec()) + offsetUsec.load();
    return ACE_Time_Value(static_cast<time_t>(usec / 1000000), static_cast<suseconds_t>(usec % 1000000));
}

void TestClock::advance(const ACE_Time_Value& by)
{
    offsetUsec += static_cast<std::int64_t>(by.sec()) * 1000000 + by.usec();
}

void TestClock::hold()
{
    heldAtUsec.store(monotonicUsec());
}

void TestClock::release()
{
    // The time spent held is taken off, so the clock never jumps.
    const std::int64_t held = heldAtUsec.load();
    if (held < 0)
        return;
    offsetUsec -= monotonicUsec() - held;
    heldAtUsec.store(-1);
}
