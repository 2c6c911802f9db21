/*
 * Tests that platform::queryServiceState turns the unit states served by a FakeSystemd into a
 * ServiceRunState, and that it throws std::runtime_error with a readable message for an unknown
 * unit, an empty name, a bus with no systemd on it and a bus that cannot be reached. Each test
 * first checks that the fake is ready before it queries. The four strings given for each unit are
 * systemd's load, active, sub and freezer state values.
 */
#include "platform/SystemdServiceState.h"

#include "FakeSystemd.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

using platform::ServiceRunState;

namespace {

// Returns the message of the std::runtime_error the query throws, or "no error" if it returns
// normally. Exceptions of other types leave the test uncaught.
std::string stateErrorOf(const std::string& service)
{
    try {
        platform::queryServiceState(service);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}

TEST(SystemdServiceState, UnitStatesMapOntoTheServiceManagersStates)
{
    FakeSystemd systemd({
        {"web.service", {"loaded", "active", "running", "running"}},
        {"cron.service", {"loaded", "inactive", "dead", "running"}},
        {"db.service", {"loaded", "active", "running", "frozen"}},
        {"crashed.service", {"loaded", "failed", "failed", "running"}},
        {"booting.service", {"loaded", "activating", "start", "running"}},
        {"halting.service", {"loaded", "deactivating", "stop", "running"}},
        {"conf.service", {"loaded", "reloading", "reload", "running"}},
        {"setup.service", {"loaded", "active", "exited", "running"}},
        {"icing.service", {"loaded", "active", "running", "freezing"}},
        {"melting.service", {"loaded", "active", "running", "thawing"}},
        {"masked.service", {"masked", "inactive", "dead", "running"}},
        {"backup.timer", {"loaded", "active", "waiting", "running"}},
    });
    // If the fake did not start, the test stops here and prints the fake's reason.
    ASSERT_TRUE(systemd.ready()) << systemd.why();

    struct Case { const char* service; ServiceRunState state; };
    // A name with no suffix gets ".service" added, so "web" reaches web.service, while
    // "backup.timer" is kept as given. "failed" counts as Stopped, not as an error. "reloading"
    // and "exited" count as Running. Activating, deactivating, freezing and thawing count as
    // Pending, and only a frozen freezer state gives Paused.
    const Case cases[] = {
        {"web.service", ServiceRunState::Running},
        {"web", ServiceRunState::Running},
        {"cron.service", ServiceRunState::Stopped},
        {"db.service", ServiceRunState::Paused},
        {"crashed", ServiceRunState::Stopped},
        {"booting", ServiceRunState::Pending},
        {"halting", ServiceRunState::Pending},
        {"conf", ServiceRunState::Running},
        {"setup", ServiceRunState::Running},
        {"icing", ServiceRunState::Pending},
        {"melting", ServiceRunState::Pending},
        {"masked", ServiceRunState::Stopped},
        {"backup.timer", ServiceRunState::Running},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.service);
        // The catch turns a throwing case into one recorded failure, so the loop still checks the
        // rest.
        try {
            EXPECT_EQ(platform::queryServiceState(c.service), c.state);
        } catch (const std::runtime_error& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

TEST(SystemdServiceState, AnUnknownUnitIsAnErrorNotAStoppedService)
{
    FakeSystemd systemd({{"web.service", {"loaded", "active", "running", "running"}}});
    ASSERT_TRUE(systemd.ready()) << systemd.why();
    // The lookup is case-sensitive: "Web.service" is not found even though web.service exists. The
    // message names the unit with its suffix added.
    EXPECT_EQ(stateErrorOf("ghost"), "The service ghost.service does not exist on this computer.");
    EXPECT_EQ(stateErrorOf("Web.service"), "The service Web.service does not exist on this computer.");
    EXPECT_EQ(stateErrorOf(""), "No service name is given.");
}

TEST(SystemdServiceState, NoSystemdOrNoBusIsAnError)
{
    {
        // The block ends the private bus's life before the unreachable-address case runs. On a bus
        // where nothing answers for systemd, the message still names the full unit.
        PrivateBus bus;
        ASSERT_FALSE(bus.address().empty());
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.address().c_str(), 1);
        EXPECT_NE(stateErrorOf("web").find("systemd cannot be asked about web.service"), std::string::npos)
            << stateErrorOf("web");
    }
    TempDir dir;
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + dir.file("no-bus")).c_str(), 1);
    EXPECT_NE(stateErrorOf("web").find("The system bus cannot be reached"), std::string::npos) << stateErrorOf("web");
}

} // namespace
