#include "monitoring/LEStartPacer.h"

#include <ace/Basic_Types.h>

bool LEStartPacer::overdue(const ACE_Time_Value& due, const ACE_Time_Value& now)
{
    return now - due > ACE_Time_Value(0, kOverdueUsec);
}

ACE_Time_Value LEStartPacer::next_due(const ACE_Time_Value& due, const ACE_Time_Value& interval,
                                      const ACE_Time_Value& now)
{
    if (interval <= ACE_Time_Value::zero)
        return now;
    const ACE_Time_Value next = due + interval;
    if (next > now)
        return next;
    ACE_UINT64 step = 0;
    interval.to_usec(step);
    ACE_UINT64 behind = 0;
    (now - due).to_usec(behind);
    const ACE_UINT64 usec = (behind / step + 1) * step;
    return due + ACE_Time_Value(static_cast<time_t>(usec / 1000000), static_cast<suseconds_t>(usec % 1000000));
}

ACE_Time_Value LEStartPacer::wait(const ACE_Time_Value& now)
{
    if (next_ < now)
        next_ = now;
    const ACE_Time_Value slot = next_;
    next_ += ACE_Time_Value(0, kSpacingUsec);
    return slot - now;
}
