/*
 * Arms and cancels one reactor timer, keeping its id and reactor so a rearm or cancel reaches that
 * timer alone.
 */
#include "monitoring/LEReactorTimer.h"

#include <ace/Reactor.h>

long LEReactorTimer::schedule(ACE_Reactor* reactor, ACE_Event_Handler* handler, const void* act, const ACE_Time_Value& delay)
{
    cancel();
    reactor_ = reactor;
    id_ = reactor->schedule_timer(handler, act, delay);
    return id_;
}

int LEReactorTimer::cancel()
{
    if (id_ == -1)
        return 0;
    const long id = id_;
    // Cleared before the reactor call, so even a failed cancel leaves this object unarmed.
    id_ = -1;
    return reactor_->cancel_timer(id) == -1 ? -1 : 0;
}
