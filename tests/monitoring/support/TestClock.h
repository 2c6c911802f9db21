// The engine's timer clock in tests: the monotonic clock plus an offset the
// test moves forward, so a time-out or the next tick happens when the test
// says, without waiting for it. Any thread.
#pragma once

#include <ace/Time_Value.h>

struct TestClock
{
    static ACE_Time_Value now();
    static void advance(const ACE_Time_Value& by);
    // While held the clock stands still but for advance(), so the engine
    // sees exactly the times the test gives it. Released, it runs on from
    // where it stood.
    static void hold();
    static void release();

    // Holds the clock for a scope.
    struct Held
    {
        Held() { hold(); }
        ~Held() { release(); }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;
    };
};
