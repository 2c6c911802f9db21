/*
 * Keeps one handler per monitor, keyed by the monitor's address, and drives its tick, pause, run
 * and removal through LETCPHandlerBase. The constructor shares one LETCPLoad with every handler
 * through the copied context, and every action posts the monitor's new state to the window.
 * Handlers are destroyed by erasing them from the map; their destructors cancel timers and give
 * back slots.
 */
#include "monitoring/LETCPFactory.h"

#include "model/LEMessageSink.h"
#include "model/LNEnums.h"
#include "model/LNMonitor.h"
#include "monitoring/LEKindTable.h"
#include "monitoring/LEResultNotice.h"
#include "monitoring/LETCPHandlerBase.h"
#include "monitoring/LETCPLoad.h"

#include <ace/Log_Msg.h>

#include <cerrno>

LETCPFactory::LETCPFactory(const LEEngineContext& context)
    : context_(context), load_(std::make_unique<LETCPLoad>(context.reactor))
{
    // Handlers get context_, not the caller's context, so this pointer is the load they all share.
    context_.load = load_.get();
}

LETCPFactory::~LETCPFactory()
{
    delete_handlers();
}

std::unique_ptr<LETCPHandlerBase> LETCPFactory::make_tcp_handler(int kind, const LEEngineContext& context)
{
    const LEKind* row = le_kind(kind);
    // Kinds absent from the table, or belonging to another side, yield null rather than a handler.
    return row != nullptr && row->side == LESide::Tcp ? row->make_handler(context) : nullptr;
}

void LETCPFactory::delete_handlers()
{
    // Handlers going one by one must not hand their slots to the next.
    load_->close();
    // Called from the destructor too, so teardown posts nothing and grants no queued slot.
    handlers_.clear();
}

LETCPHandlerBase* LETCPFactory::find_handler(const LNMonitor* monitor) const
{
    const auto it = handlers_.find(monitor);
    return it == handlers_.end() ? nullptr : it->second.get();
}

void LETCPFactory::handle_connect(LNMonitor* monitor)
{
    std::unique_ptr<LETCPHandlerBase> handler = make_tcp_handler(monitor->monitorKind(), context_);
    if (!handler) {
        // Sets errno so that %p prints a cause for the failed make.
        errno = ENOENT;
        ACE_ERROR((LM_ERROR, ACE_TEXT("%p\n"), ACE_TEXT("LETCPFactory::handle_connect : Making of new handler failed")));
        return;
    }
    handler->set_monitor(monitor);
    LETCPHandlerBase* h = handler.get();
    // Stored before the tick is scheduled, so a later failure still leaves the handler findable
    // for removal.
    handlers_.emplace(monitor, std::move(handler));
    // A zero delay marks the tick as requested, so the first check may wait for the pacer.
    if (h->schedule_tick(ACE_Time_Value::zero) == -1)
        post_monitor_message(context_, LEMessageSink::WM_ENGINE_ERROR, "schedule_timer Error", *monitor, monitor->id());
}

int LETCPFactory::add_handler(LNMonitor* monitor, bool)
{
    if (find_handler(monitor) != nullptr)
        return -1;
    handle_connect(monitor);
    // Set even when handle_connect made no handler.
    monitor->setRunState(RunChecking);
    post_monitor_message(context_, LEMessageSink::WM_MONITOR_REFRESH, "FCTR: add_handler..", *monitor, monitor->id());
    return 0;
}

int LETCPFactory::checknow_handler(LNMonitor* monitor)
{
    LETCPHandlerBase* handler = find_handler(monitor);
    if (handler == nullptr)
        return -1;
    // A paused monitor is not checked until it is run again.
    if (monitor->runState() == RunPaused)
        return -1;
    // Only the tick moves: a check in progress keeps its time-out, so it
    // still ends, and the next tick after it comes at once.
    if (handler->cancel_tick() == -1)
        post_monitor_message(context_, LEMessageSink::WM_ENGINE_ERROR, "cancel_timer Error", *monitor, monitor->id());
    if (handler->schedule_tick(ACE_Time_Value::zero) == -1)
        post_monitor_message(context_, LEMessageSink::WM_ENGINE_ERROR, "schedule_timer Error", *monitor, monitor->id());
    post_monitor_message(context_, LEMessageSink::WM_MONITOR_REFRESH, "FCTR: checknow_handler..", *monitor, monitor->id());
    return 0;
}

int LETCPFactory::pause_handler(LNMonitor* monitor)
{
    // Read before set_idle changes the monitor, so the message carries the state from before the
    // pause.
    const char* before = color_before(*monitor, "gray");
    LETCPHandlerBase* handler = find_handler(monitor);
    if (handler == nullptr)
        return -1;
    const int state = monitor->runState();
    // Only a scheduled or checking monitor can be paused; a second pause returns -1.
    if (state != RunScheduled && state != RunChecking)
        return -1;
    if (handler->cancel_tick() == -1)
        post_monitor_message(context_, LEMessageSink::WM_ENGINE_ERROR, "cancel_timer Error", *monitor, monitor->id());
    // A check in progress ends here without a result: left running, it
    // would leave the monitor "Checking" under a pause.
    handler->abort_check();
    set_idle(*monitor, RunPaused, false);
    post_monitor_message(context_, LEMessageSink::WM_MONITOR_RESULT, before, *monitor, monitor->id());
    return 0;
}

int LETCPFactory::run_handler(LNMonitor* monitor)
{
    const char* before = color_before(*monitor, "pause");
    LETCPHandlerBase* handler = find_handler(monitor);
    if (handler == nullptr)
        return -1;
    // Any state but RunScheduled (paused, stopped or checking) is started again with a tick right
    // away.
    if (monitor->runState() == RunScheduled)
        return -1;
    monitor->setRunState(RunScheduled);
    post_monitor_message(context_, LEMessageSink::WM_MONITOR_RESULT, before, *monitor, monitor->id());
    // Re-armed, never doubled: a second tick timer would check twice as often.
    handler->cancel_tick();
    if (handler->schedule_tick(ACE_Time_Value::zero) == -1)
        post_monitor_message(context_, LEMessageSink::WM_ENGINE_ERROR, "schedule_timer Error", *monitor, monitor->id());
    return 0;
}

int LETCPFactory::remove_handler(LNMonitor* monitor, int reportKind)
{
    const char* before = color_before(*monitor, "gray");
    const auto it = handlers_.find(monitor);
    if (it == handlers_.end())
        return -1;
    // Read before the handler goes, so the result message names the element for this report kind.
    const int element = report_element(*monitor, reportKind);
    // A paused monitor's tick was already cancelled by pause_handler.
    if (monitor->runState() != RunPaused && it->second->cancel_tick() == -1)
        post_monitor_message(context_, LEMessageSink::WM_MONITOR_REFRESH, "cancel_timer Error", *monitor, element);
    // The handler closes its connection and cancels its time-out as it goes.
    handlers_.erase(it);
    set_idle(*monitor, RunStopped, true);
    // Erasing the handler cancelled its time-out, so the stored id is cleared to match.
    monitor->setTimeoutTimerId(-1);
    post_monitor_message(context_, LEMessageSink::WM_MONITOR_RESULT, before, *monitor, element);
    return 0;
}

int LETCPFactory::refresh_handler(LNMonitor* monitor)
{
    const auto it = handlers_.find(monitor);
    // A monitor with no handler counts as refreshed: 0, not -1.
    if (it == handlers_.end())
        return 0;
    const char* before = color_before(*monitor, "pause");
    if (monitor->runState() != RunPaused && it->second->cancel_tick() == -1)
        post_monitor_message(context_, LEMessageSink::WM_MONITOR_REFRESH, "cancel_timer Error", *monitor, monitor->id());
    handlers_.erase(it);
    // Unlike remove_handler, the last argument is false here.
    set_idle(*monitor, RunStopped, false);
    monitor->setTimeoutTimerId(-1);
    post_monitor_message(context_, LEMessageSink::WM_MONITOR_REFRESH, "FCTR: refresh_handler..", *monitor, monitor->id());
    post_monitor_message(context_, LEMessageSink::WM_MONITOR_RESULT, before, *monitor, monitor->id());
    // A fresh handler takes up the monitor's current settings and checks at once.
    add_handler(monitor, true);
    return 0;
}

void LETCPFactory::resolved(const void* key, std::uint64_t serial, const std::string& address)
{
    const auto it = handlers_.find(key);
    // Stale answers are dropped by handle_resolved, which matches the serial against the current
    // check.
    if (it != handlers_.end())
        it->second->handle_resolved(serial, address);
}
