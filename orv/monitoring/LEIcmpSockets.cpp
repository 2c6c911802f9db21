/*
 * Each instance becomes its thread's current registry of ICMP handles until it goes, then restores
 * the one it replaced; handle() reuses a handle kept per create function and namespace, otherwise
 * opening one through open(), which enters another namespace only when the target differs from the
 * caller's own.
 */
#include "monitoring/LEIcmpSockets.h"

#include <cerrno>

namespace {

thread_local LEIcmpSockets* threadSockets = nullptr;

} // namespace

LEIcmpSockets::LEIcmpSockets() : own_(platform::NetworkNamespace::current()), previous_(threadSockets)
{
    threadSockets = this;
}

LEIcmpSockets::~LEIcmpSockets()
{
    threadSockets = previous_;
    for (const Kept& k : kept_)
        if (k.close != nullptr)
            k.close(k.handle);
}

LEIcmpSockets* LEIcmpSockets::current()
{
    return threadSockets;
}

void* LEIcmpSockets::open(OrvIcmpCreateFileFn create, const Namespace& where, const Namespace& own)
{
    errno = 0;
    if (!where || where == own)
        return create();
    void* handle = nullptr;
    int error = 0;
    const bool entered = where->run_inside([&] {
        errno = 0;
        handle = create();
        error = errno;
    });
    // Not entered: errno says why. A handle made inside is good even when
    // the way back failed.
    if (!entered && handle == nullptr)
        return nullptr;
    // The errno seen inside the namespace is restored, since the way back may have overwritten it.
    errno = error;
    return handle;
}

void* LEIcmpSockets::handle(OrvIcmpCreateFileFn create, OrvIcmpCloseHandleFn close, const Namespace& where)
{
    const Namespace& place = where ? where : own_;
    for (const Kept& k : kept_)
        if (k.create == create && k.where == place)
            return k.handle;
    void* made = open(create, place, own_);
    // A failed open is not kept, so the next check tries again.
    if (made != nullptr)
        kept_.push_back({create, close, place, made});
    return made;
}
