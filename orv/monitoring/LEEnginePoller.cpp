#include "monitoring/LEEnginePoller.h"

#include <ace/Reactor.h>

#include <cerrno>
#include <cstdint>
#include <sys/epoll.h>

LEEnginePoller::LEEnginePoller(size_t size, ACE_Timer_Queue* timers)
    : ACE_Dev_Poll_Reactor(size, true, nullptr, timers, 0, nullptr, 0)
{
}

int LEEnginePoller::register_handler(ACE_Event_Handler* handler, ACE_Reactor_Mask mask)
{
    ACE_GUARD_RETURN(ACE_SYNCH_MUTEX, guard, repo_lock_, -1);
    const ACE_HANDLE handle = handler->get_handle();
    const auto* info = handler_rep_.find(handle);
    if (info == nullptr)
        return register_handler_i(handle, handler, mask);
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
    // A suspended handler (the reactor suspends each one around its upcall,
    // as epoll reports a registration once) gets the new interest when it
    // is resumed; only leaving the poller altogether happens at once.
    if (info->suspended && !(info->controlled && wanted == 0))
        return static_cast<int>(old);

    epoll_event event{};
    event.data.fd = handle;
    int op = EPOLL_CTL_DEL;
    if (wanted != 0) {
        op = EPOLL_CTL_MOD;
        event.events = static_cast<std::uint32_t>(static_cast<unsigned short>(reactor_mask_to_poll_event(wanted))) | EPOLLONESHOT;
    }
    if (::epoll_ctl(poll_fd_, op, handle, &event) == -1) {
        if (op == EPOLL_CTL_MOD && errno == ENOENT) {
            // The descriptor was closed and its number reused: epoll forgot
            // the old one by itself, so this is an addition.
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
