// The engine's reactor implementation: ACE's epoll reactor, with interest
// changes and removals that do not block every signal around them. Engine
// thread only (the reactor's own locks stay, uncontended).
//
// ACE's reactor blocks all signals and restores them around every change of
// a handler's interest: two system calls for each, and a check changes its
// socket's interest twice. The engine thread blocks signals for its whole
// life and handles none, so the guard protects nothing there. A reactor that
// other threads drive, or whose thread takes signals, must not use this one.
#pragma once

#include <ace/Dev_Poll_Reactor.h>
#include <ace/Timer_Queuefwd.h>

class LEEnginePoller : public ACE_Dev_Poll_Reactor
{
public:
    // A reactor for `size` descriptors (ACE raises the soft open-file limit
    // to it), its timers in `timers` (not owned); interrupted waits restart,
    // and dispatching masks no signals.
    LEEnginePoller(size_t size, ACE_Timer_Queue* timers);

    int register_handler(ACE_Event_Handler* handler, ACE_Reactor_Mask mask) override;
    int remove_handler(ACE_Event_Handler* handler, ACE_Reactor_Mask mask) override;
    int remove_handler(ACE_HANDLE handle, ACE_Reactor_Mask mask) override;
    int mask_ops(ACE_Event_Handler* handler, ACE_Reactor_Mask mask, int ops) override;
    int mask_ops(ACE_HANDLE handle, ACE_Reactor_Mask mask, int ops) override;

    using ACE_Dev_Poll_Reactor::mask_ops;
    using ACE_Dev_Poll_Reactor::register_handler;
    using ACE_Dev_Poll_Reactor::remove_handler;

private:
    // The repository lock is held by the caller in both.
    int change_interest(ACE_HANDLE handle, ACE_Reactor_Mask mask, int ops);
    int remove(ACE_HANDLE handle, ACE_Reactor_Mask mask, ACE_Guard<ACE_SYNCH_MUTEX>& repoGuard);
};
