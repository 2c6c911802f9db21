#include "support/ProbeBench.h"

#include "monitoring/LEReactorFactory.h"
#include "monitoring/LEReactorProbe.h"

#include <gtest/gtest.h>

ProbeBench::ProbeBench(void* icmpModule) : group_(std::make_unique<LNGroup>(10, "Servers"))
{
    context.sink = &sink;
    context.icmpModule = icmpModule;
    handler = std::make_unique<LEReactorHandler>(context);
}

ProbeBench::~ProbeBench() = default;

LNMonitor* ProbeBench::monitor(int kind, const Params& params, const std::string& ip, int timeout)
{
    auto device = std::make_unique<LNDevice>(nextId_++, group_.get(), "device", ip);
    auto m = std::make_unique<LNMonitor>(nextId_++, device.get(), "monitor", kind, 3600);
    m->setTimeout(timeout);
    for (const auto& [key, value] : params)
        m->setParam(key, value);
    devices_.push_back(std::move(device));
    monitors_.push_back(std::move(m));
    return monitors_.back().get();
}

LNMonitor::Result ProbeBench::run(LEReactorProbe& probe, LNMonitor* monitor)
{
    probe.set_monitor(monitor, -1);
    handler->handle_timeout(ACE_Time_Value::zero, &probe);
    probe.join();
    const LNMonitor::Result r = monitor->result();
    EXPECT_EQ(r.runState, RunScheduled) << "the check wrote no result";
    return r;
}

LNMonitor::Result ProbeBench::run(LNMonitor* monitor)
{
    std::unique_ptr<LEReactorProbe> probe = LEReactorFactory::make_probe(monitor->monitorKind(), context, handler.get());
    if (!probe) {
        ADD_FAILURE() << "no probe for kind " << monitor->monitorKind();
        return monitor->result();
    }
    return run(*probe, monitor);
}
