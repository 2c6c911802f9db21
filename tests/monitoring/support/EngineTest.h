// A running engine for tests: a proxy on the test clock with a recording
// sink, started; monitors and devices made here outlive the engine.
#pragma once

#include "model/LNDevice.h"
#include "model/LNEnums.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"
#include "monitoring/QplAoProxy.h"
#include "support/RecordingSink.h"
#include "ScriptedPeer.h"
#include "support/TestClock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class EngineTest : public ::testing::Test
{
public:
    // Waits for the future's value; false when it is not set in time.
    static bool waitFuture(const ACE_Future<int>& future, int& value);
    // The number of open descriptors and of threads of this process.
    static int openFiles();
    static int threadCount();

protected:
    void SetUp() override;
    void TearDown() override;

    // Stops the engine and the scheduler and deletes the proxy.
    void shutDown();

    // A device at `ip` under a group, and a monitor of `kind` on it that
    // checks `port`.
    LNMonitor* monitor(int kind, std::uint16_t port, int timeout = 5, int interval = 3600,
                       const std::string& ip = "127.0.0.1");
    LNMonitor* tcpMonitor(std::uint16_t port, int timeout = 5) { return monitor(MonitorTcp, port, timeout); }

    // Adds the monitor and waits until `checks` checks have ended.
    bool addAndWait(LNMonitor* m, int checks = 1);
    bool waitForChecks(LNMonitor* m, int checks);
    bool waitForState(LNMonitor* m, int runState);
    // Waits until a check of the monitor has begun (`times` of them).
    bool waitForBegin(LNMonitor* m, int times = 1);

    RecordingSink sink;
    std::unique_ptr<LNGroup> group;
    std::vector<std::unique_ptr<LNDevice>> devices;
    std::vector<std::unique_ptr<LNMonitor>> monitors;
    std::unique_ptr<QplAoProxy> proxy;
    int nextId = 100;
};
