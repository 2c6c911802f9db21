/*
 * Wraps each engine operation in one request and hands it to the scheduler. Every call returns
 * that request's future, which the engine thread sets once the request has run.
 */
#include "monitoring/QplAoProxy.h"

#include "monitoring/QplAoRequest.h"

QplAoProxy::QplAoProxy() = default;

QplAoProxy::~QplAoProxy() = default;

void QplAoProxy::open(LEMessageSink* sink, void* icmpModule, QplAoScheduler::Clock clock)
{
    // A second open keeps the first scheduler and its thread, ignoring that call's sink, module
    // and clock.
    if (!scheduler_)
        scheduler_ = std::make_unique<QplAoScheduler>(sink, icmpModule, clock);
}

ACE_Future<int> QplAoProxy::queue(QplAoRequest* request)
{
    // Copied before enqueue: after it, the engine thread may carry out and delete the request at
    // any moment.
    ACE_Future<int> future = request->future;
    // Nothing would run the request, so it is freed here and the future set to -1 so that any
    // waiter goes on.
    if (!scheduler_) {
        delete request;
        future.set(-1);
        return future;
    }
    scheduler_->enqueue(request);
    return future;
}

void QplAoProxy::start_scheduler()
{
    // The scheduler start and stop requests drop their futures, so these callers get nothing back.
    queue(new QplAoRequest(QplAoRequest::MR_SCHEDULERSTART));
}

void QplAoProxy::stop_scheduler()
{
    queue(new QplAoRequest(QplAoRequest::MR_SCHEDULERSTOP));
}

ACE_Future<int> QplAoProxy::start_engine()
{
    return queue(new QplAoRequest(QplAoRequest::MR_ENGINESTART));
}

ACE_Future<int> QplAoProxy::stop_engine()
{
    return queue(new QplAoRequest(QplAoRequest::MR_ENGINESTOP));
}

ACE_Future<int> QplAoProxy::add_handler(LNMonitor* monitor, bool start)
{
    auto* request = new QplAoRequest(QplAoRequest::MR_HANDLERADD, monitor);
    request->start = start;
    return queue(request);
}

ACE_Future<int> QplAoProxy::add_handlers(std::vector<LNMonitor*> monitors, bool start)
{
    // A null monitor with a filled list is what the engine treats as a batch add.
    auto* request = new QplAoRequest(QplAoRequest::MR_HANDLERADD);
    request->monitors = std::move(monitors);
    request->start = start;
    return queue(request);
}

ACE_Future<int> QplAoProxy::run_handler(LNMonitor* monitor)
{
    return queue(new QplAoRequest(QplAoRequest::MR_HANDLERRUN, monitor));
}

ACE_Future<int> QplAoProxy::checknow_handler(LNMonitor* monitor)
{
    return queue(new QplAoRequest(QplAoRequest::MR_HANDLERCHECKNOW, monitor));
}

ACE_Future<int> QplAoProxy::pause_handler(LNMonitor* monitor)
{
    return queue(new QplAoRequest(QplAoRequest::MR_HANDLERPAUSE, monitor));
}

ACE_Future<int> QplAoProxy::remove_handler(LNMonitor* monitor, int reportKind)
{
    auto* request = new QplAoRequest(QplAoRequest::MR_HANDLERREMOVE, monitor);
    // For a remove, the engine sets this future only once no check of the monitor runs any more.
    request->reportKind = reportKind;
    return queue(request);
}

ACE_Future<int> QplAoProxy::refresh_handler(LNMonitor* monitor)
{
    return queue(new QplAoRequest(QplAoRequest::MR_HANDLERREFRESH, monitor));
}
