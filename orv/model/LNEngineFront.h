// The engine's front door as the model sees it: each operation queues one
// request to the engine thread and returns its future at once. The engine's
// QplAoProxy implements it; tests use fakes. Called on the GUI thread.
// The monitor stays owned by the model, which keeps it alive until the
// engine has executed every request naming it: the future of remove_handler
// is set only once the engine has let go of the monitor.
#pragma once

#include <ace/Future.h>

#include <vector>

class LNMonitor;

class LNEngineFront
{
public:
    virtual ~LNEngineFront() = default;

    // Take the monitor into the engine, and start it when `start` is set.
    virtual ACE_Future<int> add_handler(LNMonitor* monitor, bool start) = 0;
    // Takes every monitor, in order, through one request: many monitors
    // handed over together (a project opening, all started at once) must
    // not queue and wake the engine once each. The future is set when the
    // engine has taken them all.
    virtual ACE_Future<int> add_handlers(std::vector<LNMonitor*> monitors, bool start) = 0;
    // Resume a paused monitor.
    virtual ACE_Future<int> run_handler(LNMonitor* monitor) = 0;
    // Check at once, the interval unchanged.
    virtual ACE_Future<int> checknow_handler(LNMonitor* monitor) = 0;
    virtual ACE_Future<int> pause_handler(LNMonitor* monitor) = 0;
    // Take the monitor out of the engine. `reportKind` (an LNElementKind)
    // names the element the messages of this removal carry: 1 the group of
    // the monitor's device, 2 the device, 4 the monitor, any other none.
    virtual ACE_Future<int> remove_handler(LNMonitor* monitor, int reportKind) = 0;
    // Rebuild the monitor's check from changed settings.
    virtual ACE_Future<int> refresh_handler(LNMonitor* monitor) = 0;
};
