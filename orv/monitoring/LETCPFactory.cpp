#include "monitoring/LETCPFactory.h"

#include "monitoring/LEDNSHandler.h"
#include "monitoring/LEFTPHandler.h"
#include "monitoring/LEHTTPHandler.h"
#include "monitoring/LEIMAPHandler.h"
#include "model/LEMessageSink.h"
#include "monitoring/LENNTPHandler.h"
#include "monitoring/LEPOPHandler.h"
#include "monitoring/LESMTPHandler.h"
#include "monitoring/LESMTPPOPHandler.h"
#include "monitoring/LETCPHandler.h"
#include "monitoring/LETelnetHandler.h"
#include "monitoring/LETCPHandlerBase.h"
#include "model/LNDevice.h"
#include "model/LNEnums.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"

#include <ace/Log_Msg.h>

#include <cerrno>

namespace {

// The colour a monitor showed before an operation, as the window reads it;
// `none` for a monitor that showed no colour (paused or not scheduled).
const char* colorBefore(const LNMonitor* monitor, const char* none)
{
    const int color = monitor->getActiveColor();
    return color == ColorGreen || color == ColorRed || color == ColorBlack ? colorWord(color) : none;
}

// The element the messages of a removal name: 1 the group above the
// monitor's device, 2 the device, 4 the monitor, anything else none.
int reportElement(const LNMonitor* monitor, int reportKind)
{
    switch (reportKind) {
    case ElementGroup: {
        const LNDevice* device = monitor->device();
        const LNGroup* group = device != nullptr ? device->parentGroup() : nullptr;
        return group != nullptr ? group->id() : 0;
    }
    case ElementDevice:
        return monitor->device() != nullptr ? monitor->device()->id() : 0;
    case ElementMonitor:
        return monitor->id();
    default:
        return 0;
    }
}

} // namespace

LETCPFactory::LETCPFactory(const LEEngineContext& context) : context_(context) {}

LETCPFactory::~LETCPFactory()
{
    delete_handlers();
}

std::unique_ptr<LETCPHandlerBase> LETCPFactory::make_tcp_handler(int kind, const LEEngineContext& context)
{
    // One row per kind.
    switch (kind) {
    case MonitorTcp:
        return std::make_unique<LETCPHandler>(context);
    case MonitorHttp:
        return std::make_unique<LEHTTPHandler>(context);
    case MonitorFtp:
        return std::make_unique<LEFTPHandler>(context);
    case MonitorSmtp:
        return std::make_unique<LESMTPHandler>(context);
    case MonitorPop3:
        return std::make_unique<LEPOPHandler>(context);
    case MonitorImap:
        return std::make_unique<LEIMAPHandler>(context);
    case MonitorTelnet:
        return std::make_unique<LETelnetHandler>(context);
    case MonitorMailRoundTrip:
        return std::make_unique<LESMTPPOPHandler>(context);
    case MonitorNntp:
        return std::make_unique<LENNTPHandler>(context);
    case MonitorDns:
        return std::make_unique<LEDNSHandler>(context);
    default:
        return nullptr;
    }
}

void LETCPFactory::delete_handlers()
{
    handlers_.clear();
}

LETCPHandlerBase* LETCPFactory::find_handler(const LNMonitor* monitor) const
{
    const auto it = handlers_.find(monitor);
    return it == handlers_.end() ? nullptr : it->second.get();
}

void LETCPFactory::post(int message, const char* text, LNMonitor* monitor, int elementId)
{
    if (context_.sink == nullptr)
        return;
    const LNMonitor::Result r = monitor->result();
    LEMessage m;
    m.message = message;
    m.text = text;
    m.elementId = elementId;
    m.monitorId = monitor->id();
    m.color = r.runState == RunScheduled || r.runState == RunChecking ? r.color : ColorGray;
    m.runState = r.runState;
    context_.sink->post(m);
}

void LETCPFactory::handle_connect(LNMonitor* monitor)
{
    std::unique_ptr<LETCPHandlerBase> handler = make_tcp_handler(monitor->monitorKind(), context_);
    if (!handler) {
        errno = ENOENT;
        ACE_ERROR((LM_ERROR, ACE_TEXT("%p\n"), ACE_TEXT("LETCPFactory::handle_connect : Making of new handler failed")));
        return;
    }
    handler->set_monitor(monitor);
    LETCPHandlerBase* h = handler.get();
    handlers_.emplace(monitor, std::move(handler));
    if (h->schedule_tick(ACE_Time_Value::zero) == -1)
        post(LEMessageSink::WM_ENGINE_ERROR, "schedule_timer Error", monitor, monitor->id());
}

int LETCPFactory::add_handler(LNMonitor* monitor, bool)
{
    if (find_handler(monitor) != nullptr)
        return -1;
    handle_connect(monitor);
    monitor->setRunState(RunChecking);
    post(LEMessageSink::WM_MONITOR_REFRESH, "FCTR: add_handler..", monitor, monitor->id());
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
        post(LEMessageSink::WM_ENGINE_ERROR, "cancel_timer Error", monitor, monitor->id());
    if (handler->schedule_tick(ACE_Time_Value::zero) == -1)
        post(LEMessageSink::WM_ENGINE_ERROR, "schedule_timer Error", monitor, monitor->id());
    post(LEMessageSink::WM_MONITOR_REFRESH, "FCTR: checknow_handler..", monitor, monitor->id());
    return 0;
}

int LETCPFactory::pause_handler(LNMonitor* monitor)
{
    const char* before = colorBefore(monitor, "gray");
    LETCPHandlerBase* handler = find_handler(monitor);
    if (handler == nullptr)
        return -1;
    const int state = monitor->runState();
    if (state != RunScheduled && state != RunChecking)
        return -1;
    if (handler->cancel_tick() == -1)
        post(LEMessageSink::WM_ENGINE_ERROR, "cancel_timer Error", monitor, monitor->id());
    // A check in progress ends here without a result: left running, it
    // would leave the monitor "Checking" under a pause.
    handler->abort_check();
    monitor->changeResult([](LNMonitor::Result& r) {
        r.runState = RunPaused;
        r.statusText.clear();
        r.errorText.clear();
    });
    post(LEMessageSink::WM_MONITOR_RESULT, before, monitor, monitor->id());
    return 0;
}

int LETCPFactory::run_handler(LNMonitor* monitor)
{
    const char* before = colorBefore(monitor, "pause");
    LETCPHandlerBase* handler = find_handler(monitor);
    if (handler == nullptr)
        return -1;
    if (monitor->runState() == RunScheduled)
        return -1;
    monitor->setRunState(RunScheduled);
    post(LEMessageSink::WM_MONITOR_RESULT, before, monitor, monitor->id());
    // Re-armed, never doubled: a second tick timer would check twice as often.
    handler->cancel_tick();
    if (handler->schedule_tick(ACE_Time_Value::zero) == -1)
        post(LEMessageSink::WM_ENGINE_ERROR, "schedule_timer Error", monitor, monitor->id());
    return 0;
}

int LETCPFactory::remove_handler(LNMonitor* monitor, int reportKind)
{
    const char* before = colorBefore(monitor, "gray");
    const auto it = handlers_.find(monitor);
    if (it == handlers_.end())
        return -1;
    const int element = reportElement(monitor, reportKind);
    if (monitor->runState() != RunPaused && it->second->cancel_tick() == -1)
        post(LEMessageSink::WM_MONITOR_REFRESH, "cancel_timer Error", monitor, element);
    // The handler closes its connection and cancels its time-out as it goes.
    handlers_.erase(it);
    monitor->changeResult([](LNMonitor::Result& r) {
        r.runState = RunStopped;
        r.color = ColorGray;
        r.statusText.clear();
        r.errorText.clear();
        r.responseTime = 0;
    });
    monitor->setTimeoutTimerId(-1);
    post(LEMessageSink::WM_MONITOR_RESULT, before, monitor, element);
    return 0;
}

int LETCPFactory::refresh_handler(LNMonitor* monitor)
{
    const auto it = handlers_.find(monitor);
    if (it == handlers_.end())
        return 0;
    const char* before = colorBefore(monitor, "pause");
    if (monitor->runState() != RunPaused && it->second->cancel_tick() == -1)
        post(LEMessageSink::WM_MONITOR_REFRESH, "cancel_timer Error", monitor, monitor->id());
    handlers_.erase(it);
    monitor->changeResult([](LNMonitor::Result& r) {
        r.runState = RunStopped;
        r.statusText.clear();
        r.errorText.clear();
    });
    monitor->setTimeoutTimerId(-1);
    post(LEMessageSink::WM_MONITOR_REFRESH, "FCTR: refresh_handler..", monitor, monitor->id());
    post(LEMessageSink::WM_MONITOR_RESULT, before, monitor, monitor->id());
    add_handler(monitor, true);
    return 0;
}

void LETCPFactory::resolved(const void* key, std::uint64_t serial, const std::string& address)
{
    const auto it = handlers_.find(key);
    if (it != handlers_.end())
        it->second->handle_resolved(serial, address);
}
