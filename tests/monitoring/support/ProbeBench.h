// Devices and monitors under one group, and a timer handler without a
// reactor, so that a test runs one check of a probe the way a tick starts
// it and reads what the check wrote. Test thread; the probes' checks run on
// their own threads and are joined before run() returns.
#pragma once

#include "common/LCOptions.h"
#include "monitoring/LEEngineContext.h"
#include "monitoring/LEReactorHandler.h"
#include "model/LNDevice.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"
#include "support/RecordingSink.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class LEReactorProbe;

class ProbeBench
{
public:
    using Params = std::map<std::string, std::string>;

    explicit ProbeBench(void* icmpModule = nullptr);
    ~ProbeBench();

    // A monitor of `kind` with `params` on a device at `ip` ("" for none).
    LNMonitor* monitor(int kind, const Params& params, const std::string& ip = "127.0.0.1", int timeout = 5);
    // One check by a probe of the monitor's kind, made from the factory's
    // kind table; the monitor's result after it.
    LNMonitor::Result run(LNMonitor* monitor);
    // One check by this probe (bound to the monitor here).
    LNMonitor::Result run(LEReactorProbe& probe, LNMonitor* monitor);

    RecordingSink sink;
    LEEngineContext context;
    std::unique_ptr<LEReactorHandler> handler;

private:
    std::unique_ptr<LNGroup> group_;
    std::vector<std::unique_ptr<LNDevice>> devices_;
    std::vector<std::unique_ptr<LNMonitor>> monitors_;
    int nextId_ = 100;
};

// Wait for a check, or for a condition of the engine, with a time-out of
// the test's own: when it passes, the test fails at once with `what` and
// the process ends, since a check that never ends could never be deleted
// and the test would otherwise hang until ctest's time-out.
void awaitCheckEnd(LEReactorProbe& probe, const char* what = "the check never ended",
                   std::chrono::milliseconds limit = std::chrono::seconds(30));
void awaitOrAbort(const std::function<bool()>& done, const char* what,
                  std::chrono::milliseconds limit = std::chrono::seconds(30));

// The number of thread-based checks allowed at once, for one test's life.
class LimitScope
{
public:
    explicit LimitScope(int limit) { LCOptions::instance()->setInt("max_probe_num", limit); }
    ~LimitScope() { LCOptions::instance()->setInt("max_probe_num", 100); }
    LimitScope(const LimitScope&) = delete;
    LimitScope& operator=(const LimitScope&) = delete;
};
