/*
 * Tests that an ExecApp action made by LNActionFactory, when fired, ends in error with "action
 * kind not available". It must leave exactly one matching record in the shared action log and keep
 * its "command" parameter.
 */
#include "logs/LCActionLog.h"
#include "project/LNAGeneric.h"
#include "model/LNAction.h"
#include "project/LNActionFactory.h"
#include "model/LNDevice.h"
#include "model/LNMonitor.h"

#include <gtest/gtest.h>

TEST(LNAGeneric, FiringLeavesTheErrorThatTheKindIsNotAvailable)
{
    LNDevice device(2, nullptr, "Dev", "127.0.0.1");
    LNMonitor monitor(3, &device, "M", MonitorIcmp, 60);
    LNAction* a = LNActionFactory::create(ActionExecApp, &monitor);
    a->setName("generic run");
    a->setParam("command", "/bin/true");
    monitor.addAction(a);

    // wait() blocks until the fired run has finished, so the result and the log entry exist before
    // the checks.
    a->fire();
    a->wait();

    EXPECT_TRUE(a->isError());
    EXPECT_EQ(a->result(), "action kind not available");
    std::vector<LCActionRecord> mine;
    // The log is a process-wide instance that may hold records from other tests, so only records
    // with this action's name are counted.
    for (const LCActionRecord& r : LCActionLog::instance()->snapshot())
        if (r.value("ACTION_NAME") == "generic run")
            mine.push_back(r);
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0].value("RESULT"), "action kind not available");
    EXPECT_EQ(mine[0].value("IS_ERROR"), "true");
    EXPECT_EQ(mine[0].value("ACTION_TYPE"), "5");
    EXPECT_EQ(a->getParam("command"), "/bin/true") << "its settings stay for saving";
}
