#include "forms/MonitorPropLists.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MonitorPropLists, TheHostOfAShareRoot)
{
    const std::pair<const char*, const char*> cases[] = {
        {"\\\\srv\\", "srv"}, {"\\\\10.0.0.1\\", "10.0.0.1"}, {"srv", "srv"}, {"\\\\srv", "srv"},
        {"\\\\srv\\share\\dir", "srv"}, {"\\\\\\", ""}, {"", ""},
    };
    for (const auto& [root, host] : cases)
        EXPECT_EQ(MonitorPropLists::hostOfRoot(root), host) << root;
}

// A device without an address proves no password: the test says so
// instead of reporting the credentials as correct.
TEST(MonitorPropLists, ACredentialsTestWithoutAHostFails)
{
    for (const char* root : {"", "\\\\\\"}) {
        const MonitorPropLists::Logon logon = MonitorPropLists::checkLogon(root, "user", "secret");
        EXPECT_NE(logon.code, 0) << root;
        EXPECT_FALSE(logon.text.empty()) << root;
    }
}

// A computer that does not answer lists nothing (127.0.0.2 is not this
// computer's interface address, and nothing listens there).
TEST(MonitorPropLists, AComputerThatCannotBeAskedListsNothing)
{
    for (const MonitorPropLists::Listing& listing :
         {MonitorPropLists::services("\\\\127.0.0.2\\", "user", "secret"),
          MonitorPropLists::shares("\\\\127.0.0.2\\", "user", "secret"), MonitorPropLists::shares("", "user", "secret"),
          MonitorPropLists::eventSources("\\\\127.0.0.2\\", "Application")}) {
        EXPECT_TRUE(listing.items.empty());
        // Why it is empty, not only that it is.
        EXPECT_FALSE(listing.error.empty());
    }
    const MonitorPropLists::Logon logon = MonitorPropLists::checkLogon("\\\\127.0.0.2\\", "user", "secret");
    EXPECT_NE(logon.code, 0);
    // The system's words, and what they are about.
    EXPECT_EQ(logon.text.rfind("Cannot connect to \\\\127.0.0.2\\admin$: ", 0), 0u) << logon.text;
}

} // namespace
