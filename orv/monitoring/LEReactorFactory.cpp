#include "monitoring/LEReactorFactory.h"

#include "model/LEMessageSink.h"
#include "model/LNEnums.h"
#include "model/LNMonitor.h"
#include "monitoring/LEKindTable.h"
#include "monitoring/LEReactorHandler.h"
#include "monitoring/LEReactorProbe.h"
#include "monitoring/LEResultNotice.h"
#include "monitoring/LEStartPacer.h"

#include <ace/Log_Msg.h>
#include <ace/Reactor.h>
#include <ace/Timer_Queue.h>

#include <mutex>
#include <vector>


LEReactorFactory::LEReactorFactory(const LEEngineContext& context)
    : context_(context), reaper_(std::make_unique<LEProbeReaper>())
{
    // The reactor comes with open(), as the handler's does.
    context_.reactor = nullptr;
}

LEReactorFactory::~LEReactorFactory()
{
    close();
}

std::unique_ptr<LEReactorProbe> LEReactorFactory::make_probe(int kind, const LEEngineContext& context,
                                                             LEReactorHandler* handler)
{
    const LEKind* row = le_kind(kind);
    return row != nullptr && row->side == LESide::Probe ? row->make_probe(context, handler) : nullptr;
}

int LEReactorFactory::open(ACE_Reactor* reactor)
{
    if (context_.reactor != nullptr) {
        ACE_ERROR((LM_ERROR, ACE_TEXT("%N:%l LEReactorFactory::open - failed: reactor is already set.\n")));
        return -1;
    }
    if (reactor == nullptr) {
        ACE_ERROR((LM_ERROR, ACE_TEXT("%N:%l LEReactorFactory::open - failed: NULL pointer to reactor provided.\n")));
        return -1;
    }
    context_.reactor = reactor;
    handler_ = std::make_unique<LEReactorHandler>(context_);
    return handler_->open(reactor);
}

void LEReactorFactory::close()
{
    if (!handler_)
        return;
    if (context_.reactor != nullptr)
        context_.reactor->cancel_timer(handler_.get(), 1);
    // Emptied first, so a check that ends meanwhile starts none of the
    // probes about to go.
    for (auto& [key, probe] : probes_)
        handler_->forget(probe.get());
    for (auto& [key, probe] : probes_)
        probe->request_stop();
    for (auto& [key, probe] : probes_)
        reaper_->take(key, std::move(probe));
    probes_.clear();
    if (reaper_->close_for(kCloseWait)) {
        // Every check has ended: the workers have nothing left to run.
        handler_->stop_workers();
        return;
    }
    ACE_ERROR((LM_NOTICE, ACE_TEXT("%T  LEReactorFactory::close - %B checks still run; left to end on their own\n"),
               reaper_->pending()));
    leave_behind(std::move(handler_), std::move(reaper_));
    reaper_ = std::make_unique<LEProbeReaper>();
}

namespace {

// What a closed factory left to its running checks: they report their end
// to the handler and the reaper deletes their probes.
struct LeftBehind
{
    std::unique_ptr<LEReactorHandler> handler;
    std::unique_ptr<LEProbeReaper> reaper;
};

std::mutex& leftBehindLock()
{
    static auto* lock = new std::mutex();
    return *lock;
}

// Never destroyed: a check may still run while the program's static
// objects go.
std::vector<LeftBehind>& leftBehindList()
{
    static auto* list = new std::vector<LeftBehind>();
    return *list;
}

} // namespace

void LEReactorFactory::leave_behind(std::unique_ptr<LEReactorHandler> handler, std::unique_ptr<LEProbeReaper> reaper)
{
    std::lock_guard<std::mutex> guard(leftBehindLock());
    leftBehindList().push_back(LeftBehind{std::move(handler), std::move(reaper)});
}

std::size_t LEReactorFactory::checks_left_behind()
{
    std::vector<LeftBehind> ended;
    std::size_t running = 0;
    {
        std::lock_guard<std::mutex> guard(leftBehindLock());
        std::vector<LeftBehind>& list = leftBehindList();
        for (auto it = list.begin(); it != list.end();) {
            const std::size_t pending = it->reaper->pending();
            if (pending == 0) {
                ended.push_back(std::move(*it));
                it = list.erase(it);
            } else {
                running += pending;
                ++it;
            }
        }
    }
    // Outside the lock: the reaper's thread ends at once, the workers wait
    // for nothing.
    for (LeftBehind& l : ended) {
        l.reaper->close();
        l.reaper.reset();
        l.handler->stop_workers();
    }
    return running;
}

LEReactorProbe* LEReactorFactory::find_probe(const LNMonitor* monitor) const
{
    const auto it = probes_.find(monitor);
    return it == probes_.end() ? nullptr : it->second.get();
}

long LEReactorFactory::schedule(LEReactorProbe* probe, LNMonitor* monitor)
{
    // A first tick (add, run, check now) takes its turn at the pacer: many
    // of them come together.
    const ACE_Time_Value now = context_.reactor->timer_queue()->gettimeofday();
    const ACE_Time_Value delay =
        context_.pacer != nullptr ? context_.pacer->wait(LEStartPacer::destination(*monitor), now) : ACE_Time_Value::zero;
    probe->set_tick_due(now + delay);
    probe->set_late_from(ACE_Time_Value::zero);
    return context_.reactor->schedule_timer(handler_.get(), probe, delay, monitor->getInterval());
}

int LEReactorFactory::cancel(LEReactorProbe* probe)
{
    const long id = probe->timer_id();
    probe->set_timer_id(-1);
    if (id == -1)
        return 0;
    return context_.reactor->cancel_timer(id, nullptr, 1) == 1 ? 0 : -1;
}

std::unique_ptr<LEReactorProbe> LEReactorFactory::detach_probe(const LNMonitor* monitor)
{
    const auto it = probes_.find(monitor);
    if (it == probes_.end())
        return nullptr;
    std::unique_ptr<LEReactorProbe> probe = std::move(it->second);
    probes_.erase(it);
    // Out of the queue first: after this no tick starts it again.
    handler_->forget(probe.get());
    probe->request_stop();
    return probe;
}

void LEReactorFactory::reap(const LNMonitor* monitor, std::unique_ptr<LEReactorProbe> probe,
                            std::function<void()> ended)
{
    if (probe)
        reaper_->take(monitor, std::move(probe));
    when_released(monitor, std::move(ended));
}

void LEReactorFactory::when_released(const LNMonitor* monitor, std::function<void()> ended)
{
    if (ended)
        reaper_->when_released(monitor, std::move(ended));
}

void LEReactorFactory::delete_probe(const LNMonitor* monitor, std::function<void()> ended)
{
    reap(monitor, detach_probe(monitor), std::move(ended));
}

LEReactorProbe* LEReactorFactory::create_probe(LNMonitor* monitor)
{
    if (context_.reactor == nullptr || !handler_)
        return nullptr;
    const int kind = monitor->monitorKind();
    std::unique_ptr<LEReactorProbe> probe = maker_ ? maker_(kind, context_, handler_.get())
                                                   : make_probe(kind, context_, handler_.get());
    if (!probe) {
        ACE_ERROR((LM_ERROR, ACE_TEXT("%N:%l LEReactorFactory::create_probe - no probe for kind %d\n"), kind));
        return nullptr;
    }
    const long id = schedule(probe.get(), monitor);
    if (id == -1) {
        post_monitor_message(context_, LEMessageSink::WM_ENGINE_ERROR, "schedule_timer Error", *monitor, monitor->id());
        return nullptr;
    }
    probe->set_monitor(monitor, id);
    LEReactorProbe* made = probe.get();
    probes_.emplace(monitor, std::move(probe));
    return made;
}

int LEReactorFactory::add_handler(LNMonitor* monitor, bool)
{
    if (find_probe(monitor) != nullptr)
        return -1;
    LEReactorProbe* probe = create_probe(monitor);
    monitor->setRunState(RunChecking);
    post_monitor_message(context_, LEMessageSink::WM_MONITOR_REFRESH, "FCTR: add_handler..", *monitor, monitor->id());
    return probe != nullptr ? 0 : -1;
}

int LEReactorFactory::checknow_handler(LNMonitor* monitor)
{
    LEReactorProbe* probe = find_probe(monitor);
    if (probe == nullptr)
        return -1;
    // A paused monitor is not checked until it is run again.
    if (monitor->runState() == RunPaused)
        return -1;
    if (cancel(probe) == -1) {
        tell(probe, LEMessageSink::WM_ENGINE_ERROR, "FCTR: cancel_timer Error", *monitor, monitor->id());
        return -1;
    }
    const long id = schedule(probe, monitor);
    if (id == -1) {
        tell(probe, LEMessageSink::WM_ENGINE_ERROR, "FCTR: schedule_timer Error", *monitor, monitor->id());
        return -1;
    }
    probe->set_timer_id(id);
    tell(probe, LEMessageSink::WM_MONITOR_REFRESH, "FCTR: checknow_handler..", *monitor, monitor->id());
    return 0;
}

int LEReactorFactory::pause_handler(LNMonitor* monitor)
{
    LEReactorProbe* probe = find_probe(monitor);
    if (probe == nullptr) {
        const char* before = color_before(*monitor, "gray");
        monitor->setRunState(RunPaused);
        post_monitor_message(context_, LEMessageSink::WM_MONITOR_RESULT, before, *monitor, monitor->id());
        return -1;
    }
    const int state = monitor->runState();
    if (state != RunScheduled && state != RunChecking)
        return -1;
    if (cancel(probe) == -1)
        tell(probe, LEMessageSink::WM_ENGINE_ERROR, "FCTR: cancel_timer Error", *monitor, monitor->id());
    // A tick still waiting for a slot would check the paused monitor.
    handler_->forget(probe);
    // A check ending meanwhile has written and told its result whole before
    // the colour is read here, or finds the monitor paused and drops it.
    const auto held = probe->hold_results();
    const char* before = color_before(*monitor, "gray");
    set_idle(*monitor, RunPaused, false);
    post_monitor_message(context_, LEMessageSink::WM_MONITOR_RESULT, before, *monitor, monitor->id());
    return 0;
}

int LEReactorFactory::run_handler(LNMonitor* monitor)
{
    LEReactorProbe* probe = find_probe(monitor);
    if (probe == nullptr) {
        const char* before = color_before(*monitor, "pause");
        add_handler(monitor, true);
        post_monitor_message(context_, LEMessageSink::WM_MONITOR_RESULT, before, *monitor, monitor->id());
        return 0;
    }
    {
        // A check left running by the pause may end at any time; it writes
        // its result only once the monitor runs again.
        const auto held = probe->hold_results();
        if (monitor->runState() == RunScheduled)
            return -1;
        const char* before = color_before(*monitor, "pause");
        monitor->setRunState(RunScheduled);
        post_monitor_message(context_, LEMessageSink::WM_MONITOR_RESULT, before, *monitor, monitor->id());
    }
    // Re-armed, never doubled: a timer whose id is lost could never be
    // cancelled and would tick into a deleted probe.
    cancel(probe);
    const long id = schedule(probe, monitor);
    if (id == -1)
        tell(probe, LEMessageSink::WM_ENGINE_ERROR, "FCTR: schedule_timer Error", *monitor, monitor->id());
    probe->set_timer_id(id);
    return 0;
}

int LEReactorFactory::remove_handler(LNMonitor* monitor, int reportKind, std::function<void()> ended)
{
    const int element = report_element(*monitor, reportKind);
    LEReactorProbe* probe = find_probe(monitor);
    if (probe == nullptr) {
        const char* before = color_before(*monitor, "gray");
        monitor->setRunState(RunStopped);
        post_monitor_message(context_, LEMessageSink::WM_MONITOR_RESULT, before, *monitor, element);
        // A probe let go earlier (by a stop, an edit or a kind change) may
        // still be checking the monitor: the removal ends with it.
        when_released(monitor, std::move(ended));
        return -1;
    }
    if (cancel(probe) == -1)
        tell(probe, LEMessageSink::WM_MONITOR_REFRESH, "cancel_timer Error", *monitor, element);
    // The monitor's last state and message come before the probe goes to
    // the reaper: the end of the monitor's last probe there hands it back
    // to whoever removes it, who may free it at once, and must find it
    // stopped. The stop request made
    // first waits for a result being written and keeps any later one from
    // writing over that state, so the colour read after it is the last one.
    std::unique_ptr<LEReactorProbe> detached = detach_probe(monitor);
    const char* before = color_before(*monitor, "gray");
    set_idle(*monitor, RunStopped, true);
    post_monitor_message(context_, LEMessageSink::WM_MONITOR_RESULT, before, *monitor, element);
    reap(monitor, std::move(detached), std::move(ended));
    return 0;
}

int LEReactorFactory::refresh_handler(LNMonitor* monitor)
{
    LEReactorProbe* probe = find_probe(monitor);
    if (probe != nullptr) {
        if (cancel(probe) == -1)
            tell(probe, LEMessageSink::WM_MONITOR_REFRESH, "cancel_timer Error", *monitor, monitor->id());
        // As in remove: once the probe is let go no result comes any more.
        delete_probe(monitor, {});
        const char* before = color_before(*monitor, "pause");
        set_idle(*monitor, RunStopped, true);
        post_monitor_message(context_, LEMessageSink::WM_MONITOR_RESULT, before, *monitor, monitor->id());
    } else {
        const char* before = color_before(*monitor, "pause");
        monitor->setRunState(RunStopped);
        post_monitor_message(context_, LEMessageSink::WM_MONITOR_RESULT, before, *monitor, monitor->id());
    }
    add_handler(monitor, true);
    return 0;
}

void LEReactorFactory::tell(const LEReactorProbe* probe, int message, const char* text, const LNMonitor& monitor,
                            int element)
{
    const auto held = probe->hold_results();
    post_monitor_message(context_, message, text, monitor, element);
}
