#include "monitoring/LEEnginePoller.h"

#include <ace/Countdown_Time.h>
#include <ace/Reactor.h>
#include <ace/Timer_Queue.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <sys/epoll.h>

namespace {

// Descriptors taken from one wait; more wait for the next pass.
constexpr int kReadyPerWait = 512;

// An event's data: the descriptor number below, its registration above.
std::uint64_t tag(ACE_HANDLE handle, std::uint32_t registration)
{
    return static_cast<std::uint32_t>(handle) | (static_cast<std::uint64_t>(registration) << 32);
}

} // namespace

LEEnginePoller::LEEnginePoller(size_t size, ACE_Timer_Queue* timers)
    : ACE_Dev_Poll_Reactor(size, true, nullptr, timers, 0, nullptr, 0), registration_(size), ready_(kReadyPerWait)
{
}

LEEnginePoller::~LEEnginePoller() = default;

int LEEnginePoller::handle_events(ACE_Time_Value* max_wait_time)
{
    ACE_Countdown_Time countdown(max_wait_time);
    if (deactivated_) {
        errno = ESHUTDOWN;
        return -1;
    }
    ACE_Time_Value untilTimer(0);
    const ACE_Time_Value* wait = timer_queue_->calculate_timeout(max_wait_time, &untilTimer);
    // Whole milliseconds, rounded down: the engine's timers run a little
    // early (their skew) so that one due in less than a millisecond does
    // not spin the loop.
    const int timeout = wait == nullptr ? -1 : static_cast<int>(std::min<long>(wait->msec(), INT_MAX));
    int ready = 0;
    do {
        ready = ::epoll_wait(poll_fd_, ready_.data(), static_cast<int>(ready_.size()), timeout);
    } while (ready == -1 && errno == EINTR && restart_);
    if (ready == -1)
        return -1;
    if (waitObserver_)
        waitObserver_(ready, static_cast<int>(ready_.size()));
    int dispatched = 0;
    for (int i = 0; i < ready; ++i)
        dispatched += dispatch(ready_[static_cast<size_t>(i)]);
    const int expired = timer_queue_->expire();
    return expired > 0 ? dispatched + expired : dispatched;
}

int LEEnginePoller::handle_events(ACE_Time_Value& max_wait_time)
{
    return handle_events(&max_wait_time);
}

int LEEnginePoller::alertable_handle_events(ACE_Time_Value* max_wait_time)
{
    return handle_events(max_wait_time);
}

int LEEnginePoller::alertable_handle_events(ACE_Time_Value& max_wait_time)
{
    return handle_events(&max_wait_time);
}

int LEEnginePoller::dispatch(const epoll_event& event)
{
    const auto handle = static_cast<ACE_HANDLE>(static_cast<std::uint32_t>(event.data.u64));
    const auto registration = static_cast<std::uint32_t>(event.data.u64 >> 32);
    ACE_Event_Handler* handler = nullptr;
    ACE_Reactor_Mask dispatchMask = ACE_Event_Handler::NULL_MASK;
    int (ACE_Event_Handler::*callback)(ACE_HANDLE) = nullptr;
    {
        ACE_GUARD_RETURN(ACE_SYNCH_MUTEX, guard, repo_lock_, 0);
        auto* info = handler_rep_.find(handle);
        // Gone, or no longer the registration the event came from: an
        // upcall earlier in the pass closed the descriptor, and the number
        // may be another's by now.
        if (info == nullptr || !info->controlled || registration_[static_cast<size_t>(handle)] != registration)
            return 0;
        handler = info->event_handler;
        if (handler == notify_handler_) {
            // Other threads' notifications, one per event: while more wait,
            // the pipe stays readable.
            guard.release();
            ACE_Notification_Buffer buffer;
            if (notify_handler_->read_notify_pipe(notify_handler_->notify_handle(), buffer) <= 0)
                return 0;
            return notify_handler_->dispatch_notify(buffer) > 0 ? 1 : 0;
        }
        // Only what the handler still waits for: an earlier upcall of the
        // pass may have changed it.
        const std::uint32_t wanted =
            static_cast<std::uint32_t>(static_cast<unsigned short>(reactor_mask_to_poll_event(info->mask)));
        const std::uint32_t events = event.events & (wanted | EPOLLERR | EPOLLHUP);
        if ((events & EPOLLOUT) != 0) {
            dispatchMask = ACE_Event_Handler::WRITE_MASK;
            callback = &ACE_Event_Handler::handle_output;
        } else if ((events & EPOLLPRI) != 0) {
            dispatchMask = ACE_Event_Handler::EXCEPT_MASK;
            callback = &ACE_Event_Handler::handle_exception;
        } else if ((events & EPOLLIN) != 0) {
            dispatchMask = ACE_Event_Handler::READ_MASK;
            callback = &ACE_Event_Handler::handle_input;
        } else if ((events & (EPOLLERR | EPOLLHUP)) != 0) {
            // Hung up or failed with nothing to read or write: the handler
            // is let go and told so.
            remove(handle, ACE_Event_Handler::ALL_EVENTS_MASK, guard);
            return 1;
        } else {
            return 0;
        }
    }
    // The upcall may drop every other reference to the handler.
    const bool counted =
        handler->reference_counting_policy().value() == ACE_Event_Handler::Reference_Counting_Policy::ENABLED;
    if (counted)
        handler->add_reference();
    if ((handler->*callback)(handle) < 0) {
        ACE_GUARD_RETURN(ACE_SYNCH_MUTEX, guard, repo_lock_, 1);
        const auto* info = handler_rep_.find(handle);
        if (info != nullptr && info->event_handler == handler)
            remove(handle, dispatchMask, guard);
    }
    if (counted)
        handler->remove_reference();
    return 1;
}

long LEEnginePoller::schedule_timer(ACE_Event_Handler* handler, const void* act, const ACE_Time_Value& delay,
                                    const ACE_Time_Value& interval)
{
    if (timer_queue_ == nullptr) {
        errno = ESHUTDOWN;
        return -1;
    }
    return timer_queue_->schedule(handler, act, timer_queue_->gettimeofday() + delay, interval);
}

int LEEnginePoller::register_handler(ACE_Event_Handler* handler, ACE_Reactor_Mask mask)
{
    ACE_GUARD_RETURN(ACE_SYNCH_MUTEX, guard, repo_lock_, -1);
    const ACE_HANDLE handle = handler->get_handle();
    const auto* info = handler_rep_.find(handle);
    if (info == nullptr)
        return add(handle, handler, mask);
    if (info->event_handler != handler) {
        // The number is still bound to another handler: adding to its
        // interest would send this handler's events to that one.
        errno = EEXIST;
        return -1;
    }
    return change_interest(handle, mask, ACE_Reactor::ADD_MASK) == -1 ? -1 : 0;
}

int LEEnginePoller::remove_handler(ACE_Event_Handler* handler, ACE_Reactor_Mask mask)
{
    ACE_GUARD_RETURN(ACE_SYNCH_MUTEX, guard, repo_lock_, -1);
    const ACE_HANDLE handle = handler->get_handle();
    const auto* info = handler_rep_.find(handle);
    if (info == nullptr || info->event_handler != handler) {
        // Never another handler's registration under the same number.
        errno = ENOENT;
        return -1;
    }
    return remove(handle, mask, guard);
}

int LEEnginePoller::remove_closing(ACE_Event_Handler* handler)
{
    ACE_GUARD_RETURN(ACE_SYNCH_MUTEX, guard, repo_lock_, -1);
    const ACE_HANDLE handle = handler->get_handle();
    auto* info = handler_rep_.find(handle);
    if (info == nullptr || info->event_handler != handler) {
        errno = ENOENT;
        return -1;
    }
    const bool counted =
        handler->reference_counting_policy().value() == ACE_Event_Handler::Reference_Counting_Policy::ENABLED;
    info->mask = ACE_Event_Handler::NULL_MASK;
    info->controlled = false;
    handler_rep_.unbind(handle, counted);
    return 0;
}

int LEEnginePoller::remove_handler(ACE_HANDLE handle, ACE_Reactor_Mask mask)
{
    ACE_GUARD_RETURN(ACE_SYNCH_MUTEX, guard, repo_lock_, -1);
    return remove(handle, mask, guard);
}

int LEEnginePoller::mask_ops(ACE_Event_Handler* handler, ACE_Reactor_Mask mask, int ops)
{
    ACE_GUARD_RETURN(ACE_SYNCH_MUTEX, guard, repo_lock_, -1);
    const auto* info = handler_rep_.find(handler->get_handle());
    if (info == nullptr || info->event_handler != handler) {
        errno = ENOENT;
        return -1;
    }
    return change_interest(handler->get_handle(), mask, ops);
}

int LEEnginePoller::mask_ops(ACE_HANDLE handle, ACE_Reactor_Mask mask, int ops)
{
    ACE_GUARD_RETURN(ACE_SYNCH_MUTEX, guard, repo_lock_, -1);
    return change_interest(handle, mask, ops);
}

int LEEnginePoller::add(ACE_HANDLE handle, ACE_Event_Handler* handler, ACE_Reactor_Mask mask)
{
    if (handle == ACE_INVALID_HANDLE || mask == ACE_Event_Handler::NULL_MASK) {
        errno = EINVAL;
        return -1;
    }
    if (handler_rep_.bind(handle, handler, mask) != 0)
        return -1;
    auto* info = handler_rep_.find(handle);
    epoll_event event{};
    event.events = static_cast<std::uint32_t>(static_cast<unsigned short>(reactor_mask_to_poll_event(mask)));
    event.data.u64 = tag(handle, ++registration_[static_cast<size_t>(handle)]);
    if (::epoll_ctl(poll_fd_, EPOLL_CTL_ADD, handle, &event) == -1
        && (errno != EEXIST || ::epoll_ctl(poll_fd_, EPOLL_CTL_MOD, handle, &event) == -1)) {
        const int error = errno;
        handler_rep_.unbind(handle, true);
        errno = error;
        return -1;
    }
    info->controlled = true;
    return 0;
}

int LEEnginePoller::change_interest(ACE_HANDLE handle, ACE_Reactor_Mask mask, int ops)
{
    auto* info = handler_rep_.find(handle);
    if (info == nullptr)
        return -1;
    const ACE_Reactor_Mask old = info->mask;
    ACE_Reactor_Mask wanted = old;
    switch (ops) {
    case ACE_Reactor::GET_MASK: return static_cast<int>(old);
    case ACE_Reactor::CLR_MASK: wanted &= ~mask; break;
    case ACE_Reactor::SET_MASK: wanted = mask; break;
    case ACE_Reactor::ADD_MASK: wanted |= mask; break;
    default: errno = EINVAL; return -1;
    }
    info->mask = wanted;
    const auto events = [this](ACE_Reactor_Mask m) {
        return static_cast<std::uint32_t>(static_cast<unsigned short>(reactor_mask_to_poll_event(m)));
    };
    // Interest stays registered between events: epoll hears of it only
    // when it changes.
    if (wanted == 0 ? !info->controlled : (info->controlled && events(wanted) == events(old)))
        return static_cast<int>(old);

    auto& registration = registration_[static_cast<size_t>(handle)];
    epoll_event event{};
    int op = EPOLL_CTL_DEL;
    if (wanted != 0) {
        op = info->controlled ? EPOLL_CTL_MOD : EPOLL_CTL_ADD;
        event.events = events(wanted);
        event.data.u64 = tag(handle, op == EPOLL_CTL_ADD ? ++registration : registration);
    }
    if (::epoll_ctl(poll_fd_, op, handle, &event) == -1) {
        if (op == EPOLL_CTL_MOD && errno == ENOENT) {
            // The descriptor was closed and its number reused: epoll forgot
            // the old one by itself, so this is an addition.
            event.data.u64 = tag(handle, ++registration);
            if (::epoll_ctl(poll_fd_, EPOLL_CTL_ADD, handle, &event) == -1)
                return -1;
        } else if (op != EPOLL_CTL_DEL || (errno != ENOENT && errno != EBADF)) {
            return -1;
        }
        // A removal of what epoll no longer holds has nothing left to do;
        // failing it would leave the number bound to this handler.
    }
    info->controlled = op != EPOLL_CTL_DEL;
    return static_cast<int>(old);
}

int LEEnginePoller::remove(ACE_HANDLE handle, ACE_Reactor_Mask mask, ACE_Guard<ACE_SYNCH_MUTEX>& repoGuard)
{
    auto* info = handler_rep_.find(handle);
    if (info == nullptr)
        return -1;
    ACE_Event_Handler* handler = info->event_handler;
    if (change_interest(handle, mask, ACE_Reactor::CLR_MASK) == -1)
        return -1;
    // Read now: handle_close may delete the handler.
    const bool counted =
        handler->reference_counting_policy().value() == ACE_Event_Handler::Reference_Counting_Policy::ENABLED;
    if (ACE_BIT_DISABLED(mask, ACE_Event_Handler::DONT_CALL)) {
        repoGuard.release();
        handler->handle_close(handle, mask);
        repoGuard.acquire();
    }
    info = handler_rep_.find(handle);
    if (info != nullptr && info->event_handler == handler && info->mask == ACE_Event_Handler::NULL_MASK)
        handler_rep_.unbind(handle, counted);
    return 0;
}
