// One armed timer of the engine's reactor, cancelled when this object goes.
// Engine thread only; owned by the handler whose callback the timer calls.
//
// The reactor reuses the ids of fired timers, so the owner calls fired() at
// the top of its callback: a stale id must never cancel someone else's timer.
#pragma once

#include <ace/Time_Value.h>

class ACE_Event_Handler;
class ACE_Reactor;

class LEReactorTimer
{
public:
    LEReactorTimer() = default;
    ~LEReactorTimer() { cancel(); }
    LEReactorTimer(const LEReactorTimer&) = delete;
    LEReactorTimer& operator=(const LEReactorTimer&) = delete;

    // Arms a one-shot timer after `delay`; a timer still armed is cancelled
    // first. Returns the timer id, or -1 when the reactor refused it.
    long schedule(ACE_Reactor* reactor, ACE_Event_Handler* handler, const void* act, const ACE_Time_Value& delay);
    // Returns -1 when the reactor reported a failure, else 0 (also when
    // nothing was armed).
    int cancel();
    // The timer has expired; its id is no longer ours.
    void fired() { id_ = -1; }

    bool armed() const { return id_ != -1; }
    long id() const { return id_; }

private:
    ACE_Reactor* reactor_ = nullptr;
    long id_ = -1;
};
