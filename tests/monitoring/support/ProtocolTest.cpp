/*
 * Runs a protocol handler on the test reactor against monitors of one device at 127.0.0.1.
 * runCheck schedules one tick. When a silent peer is expected, it advances the test clock past the
 * time-out. It then dispatches until the monitor's counted checks grow.
 */
#include "support/ProtocolTest.h"

ProtocolTest::ProtocolTest() : device(1, nullptr, "device", "127.0.0.1") {}

LNMonitor* ProtocolTest::newMonitor(int kind, std::uint16_t port, const std::map<std::string, std::string>& params)
{
    // Ids start at 2, after the device's 1.
    monitors.push_back(std::make_unique<LNMonitor>(static_cast<int>(monitors.size()) + 2, &device, "monitor", kind, 3600));
    LNMonitor* m = monitors.back().get();
    m->setTimeout(kTimeout);
    m->setParam("serverPort", std::to_string(port));
    for (const auto& [key, value] : params)
        m->setParam(key, value);
    return m;
}

LEEngineContext ProtocolTest::context()
{
    LEEngineContext c;
    c.sink = &sink;
    c.reactor = reactor.reactor();
    return c;
}

ProtocolTest::Outcome ProtocolTest::runCheck(LETCPHandlerBase& handler, LNMonitor* m, const std::function<bool()>& silentUntil)
{
    handler.set_monitor(m);
    // The check has ended once this count grows.
    const int before = m->statistics().countedChecks();
    Outcome outcome;
    if (handler.schedule_tick(ACE_Time_Value::zero) != 0)
        return outcome;
    if (silentUntil) {
        if (!reactor.runUntil(silentUntil))
            return outcome;
        // kTimeout + 1, which is 6 s, puts the test clock past the check's time-out.
        TestClock::advance(ACE_Time_Value(kTimeout + 1));
    }
    outcome.ended = reactor.runUntil([&] { return m->statistics().countedChecks() > before; });
    // Cancels the tick so that no second check starts.
    handler.cancel_tick();
    const LNMonitor::Result r = m->result();
    outcome.color = r.color;
    outcome.status = r.statusText;
    return outcome;
}
