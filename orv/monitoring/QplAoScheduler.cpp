#include "monitoring/QplAoScheduler.h"

#include "monitoring/LECreator.h"
#include "monitoring/LEEnginePoller.h"
#include "monitoring/LEEngineContext.h"
#include "model/LEMessageSink.h"
#include "monitoring/LEResolver.h"
#include "monitoring/LETimerHeap.h"
#include "model/LNMonitor.h"
#include "monitoring/QplAoRequest.h"

#include <ace/Log_Msg.h>
#include <ace/OS_NS_sys_time.h>
#include <ace/Reactor.h>
#include <ace/Time_Policy.h>

#include <algorithm>
#include <limits>
#include <csignal>
#include <pthread.h>
#include <sys/resource.h>
#include <time.h>

namespace {

constexpr size_t kTimersAtFirst = 4096;  // room before the first growth

// How many sockets the reactor can watch: the process's open-file limit,
// raised towards the hard limit (the reactor raises the soft limit to what
// it is given), but not beyond what a large project needs.
size_t reactorSize()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 1024;
    const rlim_t wanted = 65536;
    rlim_t size = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(limit.rlim_max, wanted);
    if (limit.rlim_cur != RLIM_INFINITY)
        size = std::max(size, limit.rlim_cur);
    return static_cast<size_t>(std::min<rlim_t>(size, 1u << 20));
}

const char* noticeText(int code)
{
    switch (code) {
    case QplAoRequest::MR_HANDLERADD: return "SCHD: MR_HANDLERADD..";
    case QplAoRequest::MR_HANDLERRUN: return "SCHD: MR_HANDLERRUN..";
    case QplAoRequest::MR_HANDLERCHECKNOW: return "SCHD: MR_HANDLERCHECKNOW..";
    case QplAoRequest::MR_HANDLERPAUSE: return "SCHD: MR_HANDLERPAUSE..";
    case QplAoRequest::MR_HANDLERREMOVE: return "SCHD: MR_HANDLERREMOVE..";
    case QplAoRequest::MR_HANDLERREFRESH: return "SCHD: MR_HANDLERREFRESH..";
    default: return "";
    }
}

} // namespace

ACE_Time_Value QplAoScheduler::monotonic_now()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return ACE_Time_Value(ts);
}

QplAoScheduler::QplAoScheduler(LEMessageSink* sink, void* icmpModule, Clock clock)
    : sink_(sink), icmpModule_(icmpModule), clock_(clock != nullptr ? clock : &QplAoScheduler::monotonic_now)
{
    // The window queues a request per monitor when a project starts; ACE's
    // default mark would block it after a couple of thousand.
    activationQueue_.queue()->high_water_mark(std::numeric_limits<size_t>::max());
    if (activate(THR_NEW_LWP | THR_JOINABLE, 1) == -1) {
        ACE_ERROR((LM_ERROR, ACE_TEXT("%p\n"), ACE_TEXT("QplAoScheduler: the engine thread could not be started")));
        std::lock_guard<std::mutex> guard(stateLock_);
        closed_ = true;
    }
}

QplAoScheduler::~QplAoScheduler()
{
    // A stop the owner forgot would otherwise leave this wait for ever.
    enqueue(new QplAoRequest(QplAoRequest::MR_SCHEDULERSTOP));
    wait();
    drain();
}

int QplAoScheduler::enqueue(QplAoRequest* request)
{
    std::lock_guard<std::mutex> guard(stateLock_);
    if (closed_ || activationQueue_.enqueue(request) == -1) {
        discard(request);
        return -1;
    }
    // One wake-up per pass is enough: the engine takes every queued request.
    if (reactor_ != nullptr && !wakePending_.exchange(true))
        reactor_->notify(nullptr, ACE_Event_Handler::NULL_MASK, const_cast<ACE_Time_Value*>(&ACE_Time_Value::zero));
    return 0;
}

void QplAoScheduler::discard(QplAoRequest* request)
{
    // Whoever waits for a removal must go on, even if it never happens.
    if (request->code == QplAoRequest::MR_HANDLERREMOVE)
        request->settle();
    delete request;
}

void QplAoScheduler::drain()
{
    while (ACE_Method_Request* request = activationQueue_.dequeue(const_cast<ACE_Time_Value*>(&ACE_Time_Value::zero)))
        discard(static_cast<QplAoRequest*>(request));
}

void QplAoScheduler::post_message(const LEMessage& message)
{
    if (sink_ != nullptr)
        sink_->post(message);
}

void QplAoScheduler::execute(QplAoRequest* request, LECreator& creator, bool& stop)
{
    std::unique_ptr<QplAoRequest> owned(request);
    const int code = request->call();
    LEMessage notice;
    notice.message = LEMessageSink::WM_ENGINE_NOTICE;
    switch (code) {
    case QplAoRequest::MR_SCHEDULERSTOP:
        running_ = false;
        stop = true;
        return;
    case QplAoRequest::MR_ENGINESTART:
        if (!running_) {
            running_ = true;
            notice.text = "SCHD: MR_ENGINESTART";
            post_message(notice);
        }
        return;
    case QplAoRequest::MR_ENGINESTOP:
        if (running_) {
            running_ = false;
            notice.text = "SCHD: MR_ENGINESTOP";
            post_message(notice);
        }
        return;
    case QplAoRequest::MR_RESOLVED:
        // While stopped the answer is dropped: the check ends by its
        // time-out once the engine runs again.
        if (running_)
            creator.resolved(request->key, request->serial, request->address);
        return;
    case QplAoRequest::MR_HANDLERREMOVE:
        // Carried out while stopped as well: the caller frees the monitor
        // once the future is set, and a handler left behind would reach for
        // it when the engine runs again.
        // The future is set once no check of the monitor runs any more,
        // which for a slow thread-based check is later, on the reaper's
        // thread: the engine goes on meanwhile.
        creator.remove_handler(request->monitor, request->reportKind,
                               [future = request->future, code]() mutable {
                                   if (!future.ready())
                                       future.set(code);
                               });
        if (running_) {
            notice.text = noticeText(code);
            owned.reset();
            post_message(notice);
        }
        return;
    case QplAoRequest::MR_HANDLERADD:
    case QplAoRequest::MR_HANDLERRUN:
    case QplAoRequest::MR_HANDLERCHECKNOW:
    case QplAoRequest::MR_HANDLERPAUSE:
    case QplAoRequest::MR_HANDLERREFRESH: {
        if (!running_)
            return;
        if (code == QplAoRequest::MR_HANDLERADD && request->monitor == nullptr) {
            for (LNMonitor* monitor : request->monitors) {
                creator.add_handler(monitor, request->start);
                LEMessage added = notice;
                added.text = noticeText(code);
                added.elementId = monitor->id();
                added.monitorId = monitor->id();
                post_message(added);
            }
            return;
        }
        LNMonitor* monitor = request->monitor;
        switch (code) {
        case QplAoRequest::MR_HANDLERADD: creator.add_handler(monitor, request->start); break;
        case QplAoRequest::MR_HANDLERRUN: creator.run_handler(monitor); break;
        case QplAoRequest::MR_HANDLERCHECKNOW: creator.checknow_handler(monitor); break;
        case QplAoRequest::MR_HANDLERPAUSE: creator.pause_handler(monitor); break;
        default: creator.refresh_handler(monitor); break;
        }
        notice.text = noticeText(code);
        notice.elementId = monitor->id();
        notice.monitorId = monitor->id();
        owned.reset();
        post_message(notice);
        return;
    }
    default:
        return;
    }
}

int QplAoScheduler::svc()
{
    // The engine handles no signals: they go to the other threads. Only the
    // ones a fault raises on this thread stay open, so that a fault still
    // ends the program as it should.
    sigset_t blocked;
    ::sigfillset(&blocked);
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS})
        ::sigdelset(&blocked, fault);
    ::pthread_sigmask(SIG_BLOCK, &blocked, nullptr);

    // Declared before the reactor, so it outlives it: the reactor only
    // closes a timer queue it did not make.
    // The engine's timers: one tick per monitor and one time-out per
    // running check. ACE's timer wheel walked all its spokes after nearly
    // every expiry, and ACE's heap chased a pointer per comparison.
    auto timers = std::make_unique<LETimerHeap>(ACE_FPointer_Time_Policy(clock_), kTimersAtFirst);
    // The poller waits in whole milliseconds and rounds down, so a timer due
    // in less than one would make it return at once, again and again, until
    // the timer is due. Timers that close are due now instead.
    timers->timer_skew(ACE_Time_Value(0, 1000));
    // No signal masking around dispatches or interest changes: the engine
    // handles no signals.
    auto* poller = new LEEnginePoller(reactorSize(), timers.get());
    ACE_Reactor reactor(poller, true);
    if (!poller->initialized()) {
        ACE_ERROR((LM_ERROR, ACE_TEXT("%p\n"), ACE_TEXT("QplAoScheduler: the reactor could not be made")));
        {
            std::lock_guard<std::mutex> guard(stateLock_);
            closed_ = true;
        }
        drain();
        return -1;
    }

    LEResolver resolver([this](LEResolver::Answer answer) {
        auto* request = new QplAoRequest(QplAoRequest::MR_RESOLVED);
        request->key = answer.key;
        request->serial = answer.serial;
        request->address = std::move(answer.address);
        enqueue(request);
    });
    if (resolver.start() == -1)
        ACE_ERROR((LM_ERROR, ACE_TEXT("%p\n"), ACE_TEXT("QplAoScheduler: the name resolver could not be started")));

    LEEngineContext context;
    context.sink = sink_;
    context.reactor = &reactor;
    context.resolver = &resolver;
    context.icmpModule = icmpModule_;
    auto creator = std::make_unique<LECreator>(context);

    {
        std::lock_guard<std::mutex> guard(stateLock_);
        reactor_ = &reactor;
    }
    running_ = false;

    bool stop = false;
    while (!stop) {
        // While stopped the thread waits on the queue itself, which wakes it;
        // a reactor wake-up then would only pile up unread.
        wakePending_.store(!running_);
        // Every request queued when the pass began, in queue order. While
        // stopped nothing else needs the thread, so it waits for a request.
        size_t count = activationQueue_.method_count();
        if (!running_ && count == 0) {
            ACE_Time_Value until = ACE_OS::gettimeofday() + ACE_Time_Value(0, 10000);
            if (ACE_Method_Request* request = activationQueue_.dequeue(&until))
                execute(static_cast<QplAoRequest*>(request), *creator, stop);
            count = activationQueue_.method_count();
        }
        for (size_t i = 0; i < count && !stop; ++i) {
            ACE_Method_Request* request = activationQueue_.dequeue(const_cast<ACE_Time_Value*>(&ACE_Time_Value::zero));
            if (request == nullptr)
                break;
            execute(static_cast<QplAoRequest*>(request), *creator, stop);
        }
        if (stop || !running_)
            continue;

        // One wait, then every descriptor that is ready and every timer
        // that is due; the requests are looked at again after that.
        ACE_Time_Value wait(0, 10000);
        const int result = reactor.handle_events(wait);
        if (result == -1) {
            ACE_ERROR((LM_ERROR, ACE_TEXT(" [ERROR]          File %N, line %l\n [ERROR]          %m [ERROR]          HANDLE_EVENTS ERROR %d\n"), ACE_OS::last_error()));
            // A poller that keeps failing must not spin the thread.
            ACE_OS::sleep(ACE_Time_Value(0, 10000));
        }
    }

    resolver.stop();
    // The creator first: it waits a little for the checks that still run
    // (those that do not stop are left behind, each removal of their
    // monitors answered as they end), and a removal queued meanwhile must
    // not be answered (as a closed engine answers) before that. The drain
    // below answers it.
    creator.reset();
    {
        std::lock_guard<std::mutex> guard(stateLock_);
        closed_ = true;
        reactor_ = nullptr;
    }
    drain();
    reactor.close();
    return 0;
}
