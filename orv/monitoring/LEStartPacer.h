// The one rule for checks that fall due together: a project handed to the
// engine, many monitors resumed or checked at once, ticks that piled up
// while the engine stood still (a stopped process, a long pause of its
// thread). Such checks start one per kSpacing, a thousand a second, in the
// order they asked, so a server that limits the connections of one address
// never sees the whole crowd at once. Checks at their usual time are not
// paced: they are spread over their intervals already. Engine thread only;
// owned by LECreator and handed to both factories in the engine context.
#pragma once

#include <ace/Time_Value.h>

class LEStartPacer
{
public:
    // Between two paced starts.
    static constexpr long kSpacingUsec = 1000;
    // A tick later than this found the engine held up: its check is paced.
    static constexpr long kOverdueUsec = 200000;

    // Whether a tick due at `due` and firing at `now` is overdue.
    static bool overdue(const ACE_Time_Value& due, const ACE_Time_Value& now);
    // When a repeating tick due at `due` comes next, fired at `now`: the
    // first of its times after `now`, as the reactor reckons it (missed
    // ones are skipped). An interval of zero: no next tick, `now`.
    static ACE_Time_Value next_due(const ACE_Time_Value& due, const ACE_Time_Value& interval,
                                   const ACE_Time_Value& now);

    // How long a check that falls due in a crowd at `now` waits before it
    // starts: zero for the first of a crowd, one spacing more for each that
    // asked before it and has not started yet.
    ACE_Time_Value wait(const ACE_Time_Value& now);

private:
    ACE_Time_Value next_ = ACE_Time_Value::zero;
};
