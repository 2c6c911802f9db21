/*
 * Walks the type codes from -1 to 13. Exactly the codes from ActionAlertMsg to ActionExecScript
 * must be known and give an action of that type, bound to the monitor, enabled, with after 1.
 * Every action created is released through LNAction::dispose.
 */
#include "model/LNAction.h"
#include "project/LNActionFactory.h"
#include "model/LNMonitor.h"

#include <gtest/gtest.h>

TEST(LNActionFactory, EveryKnownCodeGivesAnActionOfThatTypeAndNoOtherCodeDoes)
{
    LNMonitor monitor(3, nullptr, "M", MonitorIcmp, 60);
    for (int type = -1; type <= 13; ++type) {
        SCOPED_TRACE(type);
        LNAction* a = LNActionFactory::create(type, &monitor);
        const bool known = type >= ActionAlertMsg && type <= ActionExecScript;
        EXPECT_EQ(LNActionFactory::knows(type), known);
        ASSERT_EQ(a != nullptr, known);
        if (!a)
            continue;
        EXPECT_EQ(a->type(), type);
        EXPECT_EQ(a->monitor(), &monitor);
        EXPECT_TRUE(a->enabled());
        EXPECT_EQ(a->after(), 1);
        LNAction::dispose(a);
    }
}
