// The engine's reactor implementation: ACE's epoll reactor, driven by one
// thread, with the event loop of its own. Engine thread only (the
// reactor's own locks stay, uncontended); other threads may only notify.
//
// ACE's reactor is made for many threads taking turns: it registers every
// descriptor for one event at a time (epoll's one-shot), takes one event
// per wait and one timer per pass, and re-arms the descriptor after each
// upcall. One thread needs none of that: here a descriptor keeps the
// interest it was given until its handler changes it, one wait returns
// every descriptor that is ready, and every timer that is due runs in the
// same pass. A check then costs the system calls of its own dialogue and
// no more.
//
// ACE's reactor also blocks all signals and restores them around every
// change of a handler's interest. The engine thread blocks signals for its
// whole life and handles none, so the guard protects nothing there. A
// reactor that other threads drive, or whose thread takes signals, must not
// use this one. Suspending a handler is not supported.
#pragma once

#include <ace/Dev_Poll_Reactor.h>
#include <ace/Timer_Queuefwd.h>

#include <cstdint>
#include <functional>
#include <vector>

struct epoll_event;

class LEEnginePoller : public ACE_Dev_Poll_Reactor
{
public:
    // A reactor for `size` descriptors (ACE raises the soft open-file limit
    // to it), its timers in `timers` (not owned); interrupted waits restart,
    // and dispatching masks no signals.
    LEEnginePoller(size_t size, ACE_Timer_Queue* timers);
    ~LEEnginePoller() override;

    // One pass: waits up to `max_wait_time` (none: until something happens;
    // shortened to the next timer) for the descriptors, then dispatches
    // every one that is ready and every timer that is due. Returns how many
    // upcalls were made, or -1; the wait left is written back.
    int handle_events(ACE_Time_Value* max_wait_time = nullptr) override;
    int handle_events(ACE_Time_Value& max_wait_time) override;
    int alertable_handle_events(ACE_Time_Value* max_wait_time = nullptr) override;
    int alertable_handle_events(ACE_Time_Value& max_wait_time) override;

    // Straight into the timer queue: ACE takes the reactor's token first,
    // two lock rounds per timer for a thread that is alone.
    long schedule_timer(ACE_Event_Handler* handler, const void* act, const ACE_Time_Value& delay,
                        const ACE_Time_Value& interval = ACE_Time_Value::zero) override;

    int register_handler(ACE_Event_Handler* handler, ACE_Reactor_Mask mask) override;
    int remove_handler(ACE_Event_Handler* handler, ACE_Reactor_Mask mask) override;
    int remove_handler(ACE_HANDLE handle, ACE_Reactor_Mask mask) override;
    int mask_ops(ACE_Event_Handler* handler, ACE_Reactor_Mask mask, int ops) override;
    int mask_ops(ACE_HANDLE handle, ACE_Reactor_Mask mask, int ops) override;

    // The handler's descriptor is closed right after this: only the
    // reactor's record of it goes (its reference given back, no
    // handle_close). epoll forgets a closed descriptor by itself, so a
    // removal would be one system call per check for nothing. Should a copy
    // of the descriptor outlive the close (a child between fork and exec),
    // its events carry a registration no longer bound and are dropped.
    // Returns -1 when the handler is not the one registered under its
    // descriptor.
    int remove_closing(ACE_Event_Handler* handler);

    // Told after each wait how many descriptors it found ready and how many
    // one wait takes at most; empty: nobody is told.
    using WaitObserver = std::function<void(int ready, int most)>;
    void set_wait_observer(WaitObserver observer) { waitObserver_ = std::move(observer); }

    using ACE_Dev_Poll_Reactor::mask_ops;
    using ACE_Dev_Poll_Reactor::register_handler;
    using ACE_Dev_Poll_Reactor::schedule_timer;
    using ACE_Dev_Poll_Reactor::remove_handler;

private:
    // The repository lock is held by the caller in these.
    int add(ACE_HANDLE handle, ACE_Event_Handler* handler, ACE_Reactor_Mask mask);
    int change_interest(ACE_HANDLE handle, ACE_Reactor_Mask mask, int ops);
    int remove(ACE_HANDLE handle, ACE_Reactor_Mask mask, ACE_Guard<ACE_SYNCH_MUTEX>& repoGuard);
    // One ready descriptor: at most one upcall, as ACE makes it (output
    // first, then exception, then input; a hang-up or error alone removes
    // the handler). Returns 1 when an upcall was made.
    int dispatch(const epoll_event& event);

    // Per descriptor number, the registration epoll holds: an event names
    // the one it came from, so that an event of a registration that has
    // gone while the pass dispatched others never reaches a handler that
    // has the number since.
    std::vector<std::uint32_t> registration_;
    std::vector<epoll_event> ready_;
    WaitObserver waitObserver_;
};
