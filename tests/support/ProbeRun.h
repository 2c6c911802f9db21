// Runs one whole check of a thread-based probe the way the engine does (the
// probe's own thread, share connection, result written into the monitor)
// and hands back the monitor's result. For tests of the Windows kinds.
#pragma once

#include "monitoring/LEEngineContext.h"
#include "monitoring/LEReactorHandler.h"
#include "model/LNEnums.h"
#include "model/LNMonitor.h"

template <class Probe>
LNMonitor::Result runProbe(LNMonitor& monitor)
{
    const LEEngineContext context;
    LEReactorHandler handler(context);
    Probe probe(context, &handler);
    probe.set_monitor(&monitor, -1);
    // The engine marks a monitor as being checked before its check starts.
    monitor.setRunState(RunChecking);
    if (probe.start() == 0)
        probe.join();
    return monitor.result();
}
