/*
 * Builds the device and monitor a check needs and runs one check by calling the timer handler
 * directly, with no reactor loop. monitor() makes a device and monitor pair under the bench's
 * group and keeps both, so the pointer it returns stays valid for the bench's life. run() binds a
 * probe to the monitor, fires the handler's time-out the way a tick would, and waits with join_for
 * before reading the result. Both wait helpers end the process when their limit passes instead of
 * returning.
 */
#include "support/ProbeBench.h"

#include "monitoring/LEReactorFactory.h"
#include "monitoring/LEReactorProbe.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

ProbeBench::ProbeBench(void* icmpModule) : group_(std::make_unique<LNGroup>(10, "Servers"))
{
    context.sink = &sink;
    context.icmpModule = icmpModule;
    handler = std::make_unique<LEReactorHandler>(context);
}

ProbeBench::~ProbeBench() = default;

LNMonitor* ProbeBench::monitor(int kind, const Params& params, const std::string& ip, int timeout)
{
    // Each call takes two ids, device first: the first call gives device 100 and monitor 101, the
    // next 102 and 103.
    auto device = std::make_unique<LNDevice>(nextId_++, group_.get(), "device", ip);
    auto m = std::make_unique<LNMonitor>(nextId_++, device.get(), "monitor", kind, 3600);
    m->setTimeout(timeout);
    for (const auto& [key, value] : params)
        m->setParam(key, value);
    // The monitor keeps device.get(), so the device is kept beside it.
    devices_.push_back(std::move(device));
    monitors_.push_back(std::move(m));
    return monitors_.back().get();
}

LNMonitor::Result ProbeBench::run(LEReactorProbe& probe, LNMonitor* monitor)
{
    probe.set_monitor(monitor, -1);
    // A zero time and the probe as the timer's argument start the check as a tick would.
    handler->handle_timeout(ACE_Time_Value::zero, &probe);
    // The result is read only after the check has ended.
    awaitCheckEnd(probe);
    const LNMonitor::Result r = monitor->result();
    // Only an expectation: the result is returned either way.
    EXPECT_EQ(r.runState, RunScheduled) << "the check wrote no result";
    return r;
}

LNMonitor::Result ProbeBench::run(LNMonitor* monitor)
{
    std::unique_ptr<LEReactorProbe> probe = LEReactorFactory::make_probe(monitor->monitorKind(), context, handler.get());
    // The factory gives no probe for a kind outside its table; the test fails without stopping,
    // and the monitor's result is returned untouched.
    if (!probe) {
        ADD_FAILURE() << "no probe for kind " << monitor->monitorKind();
        return monitor->result();
    }
    return run(*probe, monitor);
}

void awaitCheckEnd(LEReactorProbe& probe, const char* what, std::chrono::milliseconds limit)
{
    if (probe.join_for(limit))
        return;
    ADD_FAILURE() << what;
    std::fprintf(stderr, "%s (after %lld ms): ending the test\n", what, static_cast<long long>(limit.count()));
    // A check that is still running could not be deleted, so the process ends here.
    std::abort();
}

void awaitOrAbort(const std::function<bool()>& done, const char* what, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << what;
            std::fprintf(stderr, "%s (after %lld ms): ending the test\n", what, static_cast<long long>(limit.count()));
            std::abort();
        }
        // Polls done() once a millisecond until the deadline.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
