// The engine's timer clock in tests: the monotonic clock plus an offset the
// test moves forward, so a time-out or the next tick happens when the test
// says, without waiting for it. Any thread.
#pragma once

#include <ace/Time_Value.h>

struct TestClock
{
    static ACE_Time_Value now();
    static void advance(const ACE_Time_Value& by);
};
