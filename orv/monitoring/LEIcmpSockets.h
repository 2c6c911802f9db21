// The ICMP handles a probe worker keeps between checks: one per ICMP library
// and network namespace, opened by the first check that needs it and closed
// when the worker ends, so an echo costs no socket of its own and the
// replies of many monitors meet few sockets. A check meant for another
// namespace than the worker's (its probe was made there) gets a handle
// opened inside that namespace, never one of the worker's own.
// Threads: made on a worker's stack (LEProbeWorkers::run) and used by the
// checks on that worker only.
#pragma once

#include "platform/NetworkNamespace.h"
#include "platform/icmp/OrvIcmp.h"

#include <memory>
#include <vector>

class LEIcmpSockets
{
public:
    using Namespace = std::shared_ptr<const platform::NetworkNamespace>;

    // Becomes the calling thread's until it goes.
    LEIcmpSockets();
    // Closes every handle it opened.
    ~LEIcmpSockets();
    LEIcmpSockets(const LEIcmpSockets&) = delete;
    LEIcmpSockets& operator=(const LEIcmpSockets&) = delete;

    // The calling thread's, null on a thread that is no worker.
    static LEIcmpSockets* current();

    // The kept handle of the library whose functions these are, in `where`
    // (null: the thread's own namespace), opened now if none is kept. Null,
    // with errno set, when none can be had.
    void* handle(OrvIcmpCreateFileFn create, OrvIcmpCloseHandleFn close, const Namespace& where);

    // A handle of the library opened in `where` for the caller to close;
    // `own` is the calling thread's namespace. Null with errno set.
    static void* open(OrvIcmpCreateFileFn create, const Namespace& where, const Namespace& own);

private:
    struct Kept
    {
        OrvIcmpCreateFileFn create;
        OrvIcmpCloseHandleFn close;
        Namespace where;  // held, so no other namespace takes its place
        void* handle;
    };

    std::vector<Kept> kept_;  // a few: one per library and namespace
    Namespace own_;
    LEIcmpSockets* previous_;
};
