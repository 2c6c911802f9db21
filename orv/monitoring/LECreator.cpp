#include "monitoring/LECreator.h"

#include "monitoring/LEKindTable.h"
#include "monitoring/LEReactorFactory.h"
#include "monitoring/LEStartPacer.h"
#include "monitoring/LETCPFactory.h"
#include "monitoring/LETCPLoad.h"
#include "model/LNEnums.h"
#include "model/LNMonitor.h"

namespace {

LEEngineContext pacedContext(LEEngineContext context, LEStartPacer* pacer)
{
    context.pacer = pacer;
    return context;
}

// The thread-based checks tell their lateness to the TCP side's load, which
// sums up how far behind the whole engine is.
LEEngineContext withLoad(LEEngineContext context, LETCPLoad* load)
{
    context.load = load;
    return context;
}

} // namespace

LECreator::LECreator(const LEEngineContext& context)
    : pacer_(std::make_unique<LEStartPacer>()), context_(pacedContext(context, pacer_.get())),
      tcpFactory_(std::make_unique<LETCPFactory>(context_)), reactorFactory_(std::make_unique<LEReactorFactory>(withLoad(context_, &tcpFactory_->load())))
{
    reactorFactory_->open(context.reactor);
}

LECreator::~LECreator()
{
    tcpFactory_->delete_handlers();
    // Waits a little for the thread-based checks that still run; those that
    // do not stop are left behind.
    reactorFactory_->close();
}

LECreator::Route LECreator::route(int kind)
{
    const LEKind* row = le_kind(kind);
    if (row == nullptr)
        return Route::None;
    return row->side == LESide::Tcp ? Route::Tcp : Route::Reactor;
}

LECreator::Route LECreator::route_of(const LNMonitor* monitor) const
{
    // The factory that holds the monitor's handler or probe, whatever its
    // kind says now: the dialog may have changed the kind since the monitor
    // was added, and a handler left behind would outlive its monitor.
    if (tcpFactory_->find_handler(monitor) != nullptr)
        return Route::Tcp;
    if (reactorFactory_->find_probe(monitor) != nullptr)
        return Route::Reactor;
    return route(monitor->monitorKind());
}

int LECreator::add_handler(LNMonitor* monitor, bool start)
{
    switch (route_of(monitor)) {
    case Route::Tcp: return tcpFactory_->add_handler(monitor, start);
    case Route::Reactor: return reactorFactory_->add_handler(monitor, start);
    default: return -1;
    }
}

int LECreator::checknow_handler(LNMonitor* monitor)
{
    switch (route_of(monitor)) {
    case Route::Tcp: return tcpFactory_->checknow_handler(monitor);
    case Route::Reactor: return reactorFactory_->checknow_handler(monitor);
    default: return -1;
    }
}

int LECreator::pause_handler(LNMonitor* monitor)
{
    switch (route_of(monitor)) {
    case Route::Tcp: return tcpFactory_->pause_handler(monitor);
    case Route::Reactor: return reactorFactory_->pause_handler(monitor);
    default: return -1;
    }
}

int LECreator::run_handler(LNMonitor* monitor)
{
    switch (route_of(monitor)) {
    case Route::Tcp: return tcpFactory_->run_handler(monitor);
    case Route::Reactor: return reactorFactory_->run_handler(monitor);
    default: return -1;
    }
}

int LECreator::remove_handler(LNMonitor* monitor, int reportKind, std::function<void()> ended)
{
    int result = -1;
    switch (route_of(monitor)) {
    case Route::Reactor:
        return reactorFactory_->remove_handler(monitor, reportKind, std::move(ended));
    case Route::Tcp:
        // A TCP check ends with its handler, here and now.
        result = tcpFactory_->remove_handler(monitor, reportKind);
        break;
    default:
        break;
    }
    // A thread-based probe let go when the kind last changed may still be
    // checking the monitor: the removal ends with it.
    reactorFactory_->when_released(monitor, std::move(ended));
    return result;
}

int LECreator::refresh_handler(LNMonitor* monitor)
{
    const Route held = route_of(monitor);
    const Route wanted = route(monitor->monitorKind());
    if (held != wanted && held != Route::None) {
        // The kind moved to the other factory: the old one lets the monitor
        // go and the new one takes it, as a refresh within one factory does.
        if (held == Route::Tcp)
            tcpFactory_->remove_handler(monitor, ElementMonitor);
        else
            reactorFactory_->remove_handler(monitor, ElementMonitor);
        return wanted == Route::None ? 0 : add_handler(monitor, true);
    }
    switch (held) {
    case Route::Tcp: return tcpFactory_->refresh_handler(monitor);
    case Route::Reactor: return reactorFactory_->refresh_handler(monitor);
    default: return -1;
    }
}

void LECreator::resolved(const void* key, std::uint64_t serial, const std::string& address)
{
    tcpFactory_->resolved(key, serial, address);
}
