// The one timer handler of the thread-based checks: every tick of every probe
// arrives here and starts that probe's check on a thread of its own, keeping
// at most option "max_probe_num" checks running; a tick that finds the slots
// full waits in a first-in first-out queue until a check hands its slot on.
// Threads: handle_timeout and forget on the engine thread; finish_notice on
// the probe threads. Owned by LEReactorFactory.
// Lock: lock_ (recursive) guards running_ and waiting_. Order: lock_ before a
// probe's lock; the factory never holds lock_ while it waits for a check, and
// lock_ is never taken under a probe's lock.
#pragma once

#include "monitoring/LEEngineContext.h"

#include <ace/Event_Handler.h>

#include <cstddef>
#include <deque>
#include <mutex>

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

    // A probe's check has ended and its result is written: its slot goes to
    // the next waiting probe that can start, or is freed.
    void finish_notice(LEReactorProbe* probe);

    // Takes every entry of the probe out of the queue; the factory calls it
    // before it deletes the probe, so a deleted probe is never started.
    void forget(LEReactorProbe* probe);

    // Option "max_probe_num" now, kDefaultLimit when it is below 1.
    static int probe_limit();

    int running_count() const;
    std::size_t waiting_count() const;

private:
    // Marks the monitor as being checked and starts the probe; false when
    // no new check began (its previous check still runs, or no thread).
    bool start_probe(LEReactorProbe* probe, const char* notice);

    LEEngineContext context_;

    mutable std::recursive_mutex lock_;
    int running_ = 0;                     // guarded by lock_
    std::deque<LEReactorProbe*> waiting_; // guarded by lock_; not owned, no duplicates
};
