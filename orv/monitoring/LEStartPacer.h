// The one rule for checks that fall due together: a project handed to the
// engine, many monitors resumed or checked at once, ticks that piled up
// while the engine stood still (a stopped process, a long pause of its
// thread). Such checks start one per kSpacing, a thousand a second, for
// each service they go to (a device's host name or address, and the port
// of a check that talks to one), in the order they asked, so a server that
// limits the connections of one address never sees the whole crowd at
// once; checks of different services start side by side. Checks at their
// usual time are not paced: they are spread over their intervals already.
// Engine thread only; owned by LECreator and handed to both factories in
// the engine context.
#pragma once

#include <ace/Time_Value.h>

#include <cstddef>
#include <string>
#include <unordered_map>

class LNMonitor;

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

    // The service a monitor's checks go to, as the pacer tells crowds
    // apart: the device's host name when its checks look it up, else its
    // address as written, in lower case, then ":" and the port for the
    // kinds that have one. Empty without a device.
    static std::string destination(LNMonitor& monitor);

    // How long a check to `destination` that falls due in a crowd at `now`
    // waits before it starts: zero for the first of a crowd, one spacing
    // more for each check to the same destination that asked before it and
    // has not started yet.
    ACE_Time_Value wait(const std::string& destination, const ACE_Time_Value& now);

private:
    // Per destination, the first turn not yet given. One whose turns have
    // all passed is forgotten when the table has doubled since the last
    // sweep, so a project's many services cost no memory once started.
    std::unordered_map<std::string, ACE_Time_Value> next_;
    std::size_t sweepAt_ = 1024;
};
