/*
 * Paces crowded checks per destination host. wait() hands out start slots one spacing apart.
 * enter(), leave() and cancel() keep the number of checks under way per host within kHostInFlight,
 * with a first-come line of waiters, and grant() starts queued waiters as places free up. Hosts
 * live in one map keyed by the destination text, and only wait() sweeps it.
 */
#include "monitoring/LEStartPacer.h"

#include "model/LNDevice.h"
#include "model/LNMonitor.h"

#include <ace/Basic_Types.h>

#include <algorithm>
#include <cctype>
#include <iterator>

bool LEStartPacer::overdue(const ACE_Time_Value& due, const ACE_Time_Value& now)
{
    // Strictly greater: a tick exactly kOverdueUsec late is not overdue.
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
    // Skips whole missed intervals. Example: due 10 s, interval 3 s, now 17.5 s: 13 s is not after
    // now, behind 7.5 s, 7.5/3 = 2, (2+1)*3 = 9 s, so the result is 19 s. A `now` landing exactly
    // on a tick also moves on to the following one.
    ACE_UINT64 step = 0;
    interval.to_usec(step);
    ACE_UINT64 behind = 0;
    (now - due).to_usec(behind);
    const ACE_UINT64 usec = (behind / step + 1) * step;
    return due + ACE_Time_Value(static_cast<time_t>(usec / 1000000), static_cast<suseconds_t>(usec % 1000000));
}

std::string LEStartPacer::destination(LNMonitor& monitor)
{
    const LNDevice* device = monitor.device();
    if (device == nullptr)
        return std::string();
    // Lower case so "MyHost" and "myhost" share one line and one spacing.
    std::string host = device->autoResolve() ? device->hostName() : device->ipAddress();
    std::transform(host.begin(), host.end(), host.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return host;
}

ACE_Time_Value LEStartPacer::wait(const std::string& destination, const ACE_Time_Value& now)
{
    // A host is dropped only when its slots have passed, nothing is under way and no one waits.
    // The next sweep comes at twice the survivors, at least 1024: 1500 left means the next sweep
    // at 3000.
    if (hosts_.size() >= sweepAt_) {
        for (auto it = hosts_.begin(); it != hosts_.end();) {
            const Host& h = it->second;
            it = h.next <= now && h.inFlight == 0 && h.line.empty() ? hosts_.erase(it) : std::next(it);
        }
        sweepAt_ = std::max<std::size_t>(1024, 2 * hosts_.size());
    }
    Host& host = hosts_.try_emplace(destination).first->second;
    ACE_Time_Value& next = host.next;
    // A host idle past its last slot restarts at `now`, so three calls at the same `now` wait 0, 1
    // ms and 2 ms.
    if (next < now)
        next = now;
    const ACE_Time_Value slot = next;
    next += ACE_Time_Value(0, kSpacingUsec);
    return slot - now;
}

bool LEStartPacer::enter(const std::string& destination, Waiter* waiter)
{
    if (destination.empty())
        return true;
    // A waiter already in a line is not queued twice and still waits.
    if (waiter->queued_)
        return false;
    Host& host = hosts_.try_emplace(destination).first->second;
    // A non-empty line holds newcomers back even when there is room, so the order of asking is
    // kept.
    if (host.line.empty() && host.inFlight < kHostInFlight) {
        ++host.inFlight;
        return true;
    }
    // The stored list iterator lets cancel() remove this waiter without searching the line.
    waiter->position_ = host.line.insert(host.line.end(), waiter);
    waiter->queued_ = true;
    ++waitingTotal_;
    return false;
}

void LEStartPacer::leave(const std::string& destination)
{
    if (destination.empty())
        return;
    const auto it = hosts_.find(destination);
    if (it == hosts_.end())
        return;
    // An unmatched leave() cannot drive the count below zero, yet it still lets grant() serve the
    // line.
    if (it->second.inFlight > 0)
        --it->second.inFlight;
    grant(it->second);
}

void LEStartPacer::cancel(const std::string& destination, Waiter* waiter)
{
    if (!waiter->queued_)
        return;
    const auto it = hosts_.find(destination);
    if (it != hosts_.end())
        it->second.line.erase(waiter->position_);
    // The flag and the total are cleared even when the host is no longer in the table.
    waiter->queued_ = false;
    --waitingTotal_;
}

void LEStartPacer::grant(Host& host)
{
    // A check granted here may end at once and leave again: the loop here
    // serves that leave too, instead of recursing. The table is not swept
    // meanwhile (only wait() sweeps), so `host` stays where it is.
    if (host.granting)
        return;
    host.granting = true;
    while (!host.line.empty() && host.inFlight < kHostInFlight) {
        Waiter* waiter = host.line.front();
        host.line.pop_front();
        waiter->queued_ = false;
        --waitingTotal_;
        // The waiter is counted as under way before host_granted(), so a leave() made inside that
        // call finds it.
        ++host.inFlight;
        waiter->host_granted();
    }
    host.granting = false;
}

int LEStartPacer::in_flight(const std::string& destination) const
{
    const auto it = hosts_.find(destination);
    return it == hosts_.end() ? 0 : it->second.inFlight;
}

std::size_t LEStartPacer::waiting(const std::string& destination) const
{
    const auto it = hosts_.find(destination);
    return it == hosts_.end() ? 0 : it->second.line.size();
}
