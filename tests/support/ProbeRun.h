// Runs one whole check of a thread-based probe the way the engine does (the
// probe's own thread, share connection, result written into the monitor)
// and hands back the monitor's result. For tests of the Windows kinds.
#pragma once

#include "monitoring/LEEngineContext.h"
#include "monitoring/LEReactorHandler.h"
#include "model/LNDevice.h"
#include "model/LNEnums.h"
#include "model/LNMonitor.h"

#include <map>
#include <string>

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

// A monitor of the given kind with its parameters, on a device of its own at
// the given address (empty: this computer).
struct CheckedMonitor
{
    LNDevice device;
    LNMonitor monitor;
    CheckedMonitor(const std::string& deviceName, const std::string& monitorName, int kind, const std::string& ip,
                   const std::map<std::string, std::string>& params)
        : device(10, nullptr, deviceName, ip), monitor(11, &device, monitorName, kind, 60)
    {
        for (const auto& [k, v] : params)
            monitor.setParam(k, v);
    }
};
