// The one rule for checks that fall due together: a project handed to the
// engine, many monitors resumed or checked at once, ticks that piled up
// while the engine stood still (a stopped process, a long pause of its
// thread). Such checks start one per kSpacing, a thousand a second, for
// each host they go to (a device's host name or address, whatever port or
// service), in the order they asked; and of the TCP checks of such a crowd
// no more than kHostInFlight to one host are under way at once: the next
// starts when one has ended, or has waited kQuietPeerUsec for its host to
// take its connection. So a small server, or one that limits the
// connections of one address, never meets the crowd at once, all its
// services together; checks of different hosts start side by side. Checks
// at their usual time are not paced: they are spread over their intervals
// already. Engine thread only; owned by LECreator and handed to both
// factories in the engine context.
#pragma once

#include <ace/Time_Value.h>

#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>

class LNMonitor;

class LEStartPacer
{
public:
    // A paced check that waits until fewer than kHostInFlight of its host's
    // crowd are under way.
    class Waiter
    {
    public:
        // It may start now; it holds its place until leave().
        virtual void host_granted() = 0;

    protected:
        ~Waiter() = default;

    private:
        friend class LEStartPacer;
        bool queued_ = false;
        std::list<Waiter*>::iterator position_;
    };

    // Between two paced starts to one host.
    static constexpr long kSpacingUsec = 1000;
    // Paced TCP checks under way to one host at most.
    static constexpr int kHostInFlight = 8;
    // A paced check whose connect is still pending this long after it
    // began gives its host's place up and goes on under its own time-out: a
    // host that never answers a connect holds no places, and its crowd's
    // checks start, and end in their own time-outs, a few more every such
    // wait rather than a few per time-out. A connection the host has taken
    // keeps its place until its check ends, answered or not, so a server
    // slow to its first byte never has more than kHostInFlight of a crowd
    // connected at once.
    static constexpr long kQuietPeerUsec = 500000;
    // A tick later than this found the engine held up: its check is paced.
    static constexpr long kOverdueUsec = 200000;
    // A timer later than this found the engine stood still (a stopped
    // process, a suspended computer), not merely busy: a check under way
    // then is begun again rather than judged (LETCPHandlerBase).
    static constexpr long kStallUsec = 2000000;

    // Whether a tick due at `due` and firing at `now` is overdue.
    static bool overdue(const ACE_Time_Value& due, const ACE_Time_Value& now);
    // When a repeating tick due at `due` comes next, fired at `now`: the
    // first of its times after `now`, as the reactor reckons it (missed
    // ones are skipped). An interval of zero: no next tick, `now`.
    static ACE_Time_Value next_due(const ACE_Time_Value& due, const ACE_Time_Value& interval,
                                   const ACE_Time_Value& now);

    // The host a monitor's checks go to, as the pacer tells crowds apart:
    // the device's host name when its checks look it up, else its address
    // as written, in lower case. Empty without a device.
    static std::string destination(LNMonitor& monitor);

    // How long a check to `destination` that falls due in a crowd at `now`
    // waits before it starts: zero for the first of a crowd, one spacing
    // more for each check to the same host that asked before it and has not
    // started yet.
    ACE_Time_Value wait(const std::string& destination, const ACE_Time_Value& now);

    // A paced check to `destination` is about to start. True: it may, and
    // counts as under way until leave(). False: it waits in the host's line
    // (first come, first served) and host_granted() follows from a leave().
    // An empty destination is never held.
    bool enter(const std::string& destination, Waiter* waiter);
    // A check that entered has ended; the first in its host's line starts.
    void leave(const std::string& destination);
    // A waiter leaves its host's line (paused, removed); nothing if not in it.
    void cancel(const std::string& destination, Waiter* waiter);

    // Paced checks under way to `destination`, and waiting for it.
    int in_flight(const std::string& destination) const;
    std::size_t waiting(const std::string& destination) const;
    // Paced checks waiting in any host's line.
    std::size_t waiting_total() const { return waitingTotal_; }

private:
    struct Host
    {
        ACE_Time_Value next;  // the first turn not yet given
        int inFlight = 0;
        std::list<Waiter*> line;
        bool granting = false;
    };
    // Grants places while the host has room and waiters.
    void grant(Host& host);

    // Per host. One whose turns have all passed, with nothing under way or
    // waiting, is forgotten when the table has doubled since the last
    // sweep, so a project's many hosts cost no memory once started.
    std::unordered_map<std::string, Host> hosts_;
    std::size_t sweepAt_ = 1024;
    std::size_t waitingTotal_ = 0;
};
