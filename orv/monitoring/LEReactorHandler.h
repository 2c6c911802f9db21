// The one timer handler of the thread-based checks: every tick of every probe
// arrives here and starts that probe's check on one of its worker threads
// (at most as many as the limit, started as needed, ended by stop_workers),
// keeping
// at most option "max_probe_num" checks running; a tick that finds the slots
// full waits in a first-in first-out queue until a check hands its slot on.
// Threads: handle_timeout and forget on the engine thread; finish_notice on
// the probe threads. Owned by LEReactorFactory.
// Lock: lock_ (recursive) guards waiting_ and every start; a check's end
// only lowers running_ and takes lock_ only while ticks wait, so at
// thousands of checks a second the workers and the engine thread do not
// queue for each other. Order: lock_ before a probe's lock; the factory
// never holds lock_ while it waits for a check, and lock_ is never taken
// under a probe's lock.
#pragma once

#include "monitoring/LEEngineContext.h"
#include "monitoring/LEProbeWorkers.h"

#include <ace/Event_Handler.h>

#include <atomic>
#include <cstddef>
#include <deque>
#include <mutex>
#include <unordered_set>

class ACE_Reactor;
class LEReactorProbe;
class LNMonitor;

class LEReactorHandler : public ACE_Event_Handler
{
public:
    // What a limit below 1 stands for: the options' default. A limit of 0
    // would queue every tick for ever, a negative one drop every tick.
    static constexpr int kDefaultLimit = 100;

    explicit LEReactorHandler(const LEEngineContext& context);
    ~LEReactorHandler() override;
    LEReactorHandler(const LEReactorHandler&) = delete;
    LEReactorHandler& operator=(const LEReactorHandler&) = delete;

    // Returns -1 (and logs why) when a reactor is set already or none is given.
    int open(ACE_Reactor* reactor);

    // A probe's tick; `act` is the probe. Always returns 0.
    int handle_timeout(const ACE_Time_Value& now, const void* act) override;
    // Cancels every timer of this handler without call-backs.
    int handle_close(ACE_HANDLE handle, ACE_Reactor_Mask mask) override;

    // A probe's check has ended and its result is written: its slot is
    // freed, and goes to the next waiting probe that can start.
    void finish_notice(LEReactorProbe* probe);

    // Takes every entry of the probe out of the queue; the factory calls it
    // before it deletes the probe, so a deleted probe is never started.
    void forget(LEReactorProbe* probe);

    // Hands a started probe's check to a worker (LEReactorProbe::start);
    // false when no worker thread could be had.
    bool run_on_worker(LEReactorProbe* probe);
    // Ends the worker threads once what they were given has run; the
    // factory calls it at engine stop, after every check has ended.
    void stop_workers();
    std::size_t worker_count() const { return workers_.thread_count(); }
    std::size_t idle_worker_count() const { return workers_.idle_count(); }

    // Option "max_probe_num" now, kDefaultLimit when it is below 1.
    static int probe_limit();

    int running_count() const;
    std::size_t waiting_count() const;

private:
    // An overdue tick (LEStartPacer) that must wait for its turn: its timer
    // is armed again for then. False when the tick goes on now.
    bool paced(LEReactorProbe* probe, LNMonitor& monitor, const ACE_Time_Value& now, const ACE_Time_Value& interval);
    // Marks the monitor as being checked and starts the probe; false when
    // no new check began (its previous check still runs, or no thread).
    bool start_probe(LEReactorProbe* probe, const char* notice);
    // Under lock_: start_probe holding a slot, given back when no check began.
    void take_slot(LEReactorProbe* probe, const char* notice);
    // Under lock_: starts waiting probes in turn while slots are free.
    void start_waiting();

    LEEngineContext context_;

    mutable std::recursive_mutex lock_;
    // Raised only under lock_, so a start never passes the limit; lowered
    // by a check's end without it.
    std::atomic<int> running_{0};
    std::deque<LEReactorProbe*> waiting_; // guarded by lock_; not owned, no duplicates
    // waiting_ is not empty; written under lock_. A check's end lowers
    // running_ before it reads this, and a tick that queues sets this
    // before it reads running_, so one of the two sees the other and the
    // freed slot reaches the queue.
    std::atomic<bool> hasWaiting_{false};
    // What waiting_ holds, so a tick asks in constant time whether its probe
    // waits already; guarded by lock_.
    std::unordered_set<const LEReactorProbe*> queued_;
    // Last: its destructor joins the workers before the rest goes.
    LEProbeWorkers workers_;
};
