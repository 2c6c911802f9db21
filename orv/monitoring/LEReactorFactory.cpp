#include "monitoring/LEReactorFactory.h"

#include "monitoring/LEFileCRC.h"
#include "monitoring/LEFileCompare.h"
#include "monitoring/LEFileContent.h"
#include "monitoring/LEFileCount.h"
#include "monitoring/LEFileDiskSpace.h"
#include "monitoring/LEFileExistence.h"
#include "monitoring/LEFileSize.h"
#include "monitoring/LEInetICMPPing.h"
#include "model/LEMessageSink.h"
#include "monitoring/LEReactorHandler.h"
#include "monitoring/LEReactorProbe.h"
#include "monitoring/LEWinEventLog.h"
#include "monitoring/LEWinPerformance.h"
#include "monitoring/LEWinRegistryState.h"
#include "monitoring/LEWinServiceState.h"
#include "model/LNDevice.h"
#include "model/LNEnums.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"

#include <ace/Log_Msg.h>
#include <ace/Reactor.h>


namespace {

// The colour a monitor showed before an operation; `none` for a monitor
// that showed no colour (paused or not scheduled).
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

LEReactorFactory::LEReactorFactory(const LEEngineContext& context) : context_(context)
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
    // One row per kind.
    switch (kind) {
    case MonitorIcmp:
        return std::make_unique<LEInetICMPPing>(context, handler);
    case MonitorEventLog:
        return std::make_unique<LEWinEventLog>(context, handler);
    case MonitorServiceState:
        return std::make_unique<LEWinServiceState>(context, handler);
    case MonitorRegistry:
        return std::make_unique<LEWinRegistryState>(context, handler);
    case MonitorPerformance:
        return std::make_unique<LEWinPerformance>(context, handler);
    case MonitorFileExists:
        return std::make_unique<LEFileExistence>(context, handler);
    case MonitorFileSize:
        return std::make_unique<LEFileSize>(context, handler);
    case MonitorFileCount:
        return std::make_unique<LEFileCount>(context, handler);
    case MonitorFileCompare:
        return std::make_unique<LEFileCompare>(context, handler);
    case MonitorDiskSpace:
        return std::make_unique<LEFileDiskSpace>(context, handler);
    case MonitorFileCrc:
        return std::make_unique<LEFileCRC>(context, handler);
    case MonitorFileContent:
        return std::make_unique<LEFileContent>(context, handler);
    default:
        return nullptr;
    }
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
        probe->join();
    probes_.clear();
}

LEReactorProbe* LEReactorFactory::find_probe(const LNMonitor* monitor) const
{
    const auto it = probes_.find(monitor);
    return it == probes_.end() ? nullptr : it->second.get();
}

void LEReactorFactory::post(int message, const char* text, LNMonitor* monitor, int elementId)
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

long LEReactorFactory::schedule(LEReactorProbe* probe, LNMonitor* monitor)
{
    return context_.reactor->schedule_timer(handler_.get(), probe, ACE_Time_Value::zero, monitor->getInterval());
}

int LEReactorFactory::cancel(LEReactorProbe* probe)
{
    const long id = probe->timer_id();
    probe->set_timer_id(-1);
    if (id == -1)
        return 0;
    return context_.reactor->cancel_timer(id, nullptr, 1) == 1 ? 0 : -1;
}

void LEReactorFactory::delete_probe(const LNMonitor* monitor)
{
    const auto it = probes_.find(monitor);
    if (it == probes_.end())
        return;
    std::unique_ptr<LEReactorProbe> probe = std::move(it->second);
    probes_.erase(it);
    handler_->forget(probe.get());
    // The kind's members must outlive its check, so the wait comes before
    // any destructor runs.
    probe->join();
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
        post(LEMessageSink::WM_ENGINE_ERROR, "schedule_timer Error", monitor, monitor->id());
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
    post(LEMessageSink::WM_MONITOR_REFRESH, "FCTR: add_handler..", monitor, monitor->id());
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
        post(LEMessageSink::WM_ENGINE_ERROR, "FCTR: cancel_timer Error", monitor, monitor->id());
        return -1;
    }
    const long id = schedule(probe, monitor);
    if (id == -1) {
        post(LEMessageSink::WM_ENGINE_ERROR, "FCTR: schedule_timer Error", monitor, monitor->id());
        return -1;
    }
    probe->set_timer_id(id);
    post(LEMessageSink::WM_MONITOR_REFRESH, "FCTR: checknow_handler..", monitor, monitor->id());
    return 0;
}

int LEReactorFactory::pause_handler(LNMonitor* monitor)
{
    const char* before = colorBefore(monitor, "gray");
    LEReactorProbe* probe = find_probe(monitor);
    if (probe == nullptr) {
        monitor->setRunState(RunPaused);
        post(LEMessageSink::WM_MONITOR_RESULT, before, monitor, monitor->id());
        return -1;
    }
    const int state = monitor->runState();
    if (state != RunScheduled && state != RunChecking)
        return -1;
    if (cancel(probe) == -1)
        post(LEMessageSink::WM_ENGINE_ERROR, "FCTR: cancel_timer Error", monitor, monitor->id());
    // A tick still waiting for a slot would check the paused monitor.
    handler_->forget(probe);
    monitor->changeResult([](LNMonitor::Result& r) {
        r.runState = RunPaused;
        r.statusText.clear();
        r.errorText.clear();
    });
    post(LEMessageSink::WM_MONITOR_RESULT, before, monitor, monitor->id());
    return 0;
}

int LEReactorFactory::run_handler(LNMonitor* monitor)
{
    const char* before = colorBefore(monitor, "pause");
    LEReactorProbe* probe = find_probe(monitor);
    if (probe == nullptr) {
        add_handler(monitor, true);
        post(LEMessageSink::WM_MONITOR_RESULT, before, monitor, monitor->id());
        return 0;
    }
    if (monitor->runState() == RunScheduled)
        return -1;
    monitor->setRunState(RunScheduled);
    post(LEMessageSink::WM_MONITOR_RESULT, before, monitor, monitor->id());
    // Re-armed, never doubled: a timer whose id is lost could never be
    // cancelled and would tick into a deleted probe.
    cancel(probe);
    const long id = schedule(probe, monitor);
    if (id == -1)
        post(LEMessageSink::WM_ENGINE_ERROR, "FCTR: schedule_timer Error", monitor, monitor->id());
    probe->set_timer_id(id);
    return 0;
}

int LEReactorFactory::remove_handler(LNMonitor* monitor, int reportKind)
{
    const int element = reportElement(monitor, reportKind);
    const char* before = colorBefore(monitor, "gray");
    LEReactorProbe* probe = find_probe(monitor);
    if (probe == nullptr) {
        monitor->setRunState(RunStopped);
        post(LEMessageSink::WM_MONITOR_RESULT, before, monitor, element);
        return -1;
    }
    if (cancel(probe) == -1)
        post(LEMessageSink::WM_MONITOR_REFRESH, "cancel_timer Error", monitor, element);
    delete_probe(monitor);
    monitor->changeResult([](LNMonitor::Result& r) {
        r.runState = RunStopped;
        r.color = ColorGray;
        r.statusText.clear();
        r.errorText.clear();
        r.responseTime = 0;
    });
    post(LEMessageSink::WM_MONITOR_RESULT, before, monitor, element);
    return 0;
}

int LEReactorFactory::refresh_handler(LNMonitor* monitor)
{
    const char* before = colorBefore(monitor, "pause");
    LEReactorProbe* probe = find_probe(monitor);
    if (probe != nullptr) {
        if (cancel(probe) == -1)
            post(LEMessageSink::WM_MONITOR_REFRESH, "cancel_timer Error", monitor, monitor->id());
        delete_probe(monitor);
        monitor->changeResult([](LNMonitor::Result& r) {
            r.runState = RunStopped;
            r.color = ColorGray;
            r.statusText.clear();
            r.errorText.clear();
            r.responseTime = 0;
        });
    } else {
        monitor->setRunState(RunStopped);
    }
    post(LEMessageSink::WM_MONITOR_RESULT, before, monitor, monitor->id());
    add_handler(monitor, true);
    return 0;
}
