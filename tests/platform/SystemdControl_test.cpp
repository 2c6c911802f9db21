/*
 * Tests the systemd controls in platform against FakeSystemd and FakeLogind: reading a unit's
 * active state, stopping and starting a unit, and scheduling a shutdown. It also checks the exact
 * runtime_error texts for unknown units, an empty name and an unreachable bus. Short names are
 * expected to gain ".service" before they reach the bus. Each shutdown is expected to record
 * exactly two calls, SetWallMessage before ScheduleShutdown.
 */
#include "platform/SystemdControl.h"

#include "FakeLogind.h"
#include "FakeSystemd.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <chrono>
#include <stdexcept>

namespace {

// Returns what() of a std::runtime_error thrown by f, or "no error" when f returns; any other
// exception leaves the test.
template <typename F>
std::string errorOf(F f)
{
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}

TEST(SystemdControl, StopAndStartQueueReplaceJobsAndChangeTheState)
{
    // slow.service is also named in the second argument, and after its start the test expects
    // "activating" instead of "active".
    FakeSystemd systemd({{"web.service", {"loaded", "active", "running", "running"}},
                         {"slow.service", {"loaded", "inactive", "dead", "running"}}},
                        {"slow.service"});
    ASSERT_TRUE(systemd.ready()) << systemd.why();
    EXPECT_EQ(platform::unitActiveState("web"), "active");
    platform::stopUnit("web");
    EXPECT_EQ(platform::unitActiveState("web.service"), "inactive");
    platform::startUnit("web");
    EXPECT_EQ(platform::unitActiveState("web"), "active");
    platform::startUnit("slow");
    EXPECT_EQ(platform::unitActiveState("slow"), "activating");
    // The record shows that short names are expanded and that every job uses the "replace" mode.
    EXPECT_EQ(systemd.unitCalls(), (std::vector<std::string>{"StopUnit web.service replace",
                                                             "StartUnit web.service replace",
                                                             "StartUnit slow.service replace"}));
}

TEST(SystemdControl, UnknownUnitsAndMissingNamesFail)
{
    FakeSystemd systemd({{"web.service", {"loaded", "active", "running", "running"}}});
    ASSERT_TRUE(systemd.ready()) << systemd.why();
    EXPECT_EQ(errorOf([] { platform::unitActiveState("ghost"); }),
              "The service ghost.service does not exist on this computer.");
    EXPECT_EQ(errorOf([] { platform::stopUnit("ghost"); }),
              "The service ghost.service cannot be stopped: Unit ghost.service not found.");
    // An empty name is rejected with its own message before any unit name is built.
    EXPECT_EQ(errorOf([] { platform::startUnit(""); }), "No service name is given.");
}

TEST(SystemdControl, NoBusIsAClearFailure)
{
    // The variable is saved and put back afterwards because later tests in the same process read
    // it.
    const char* before = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    const std::string saved = before ? before : "";
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/orv-bus", 1);
    EXPECT_EQ(errorOf([] { platform::startUnit("web"); }).rfind("The system bus cannot be reached: ", 0), 0u);
    EXPECT_EQ(errorOf([] { platform::scheduleShutdown(true, std::chrono::seconds(1), "x"); })
                  .rfind("The system bus cannot be reached: ", 0),
              0u);
    if (before)
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", saved.c_str(), 1);
    else
        ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

TEST(SystemdControl, ShutdownSetsTheWallMessageThenSchedulesAhead)
{
    FakeLogind logind;
    ASSERT_TRUE(logind.ready()) << logind.why();
    struct Case { bool reboot; int delay; const char* message; const char* type; const char* enabled; };
    const Case cases[] = {{false, 30, "web01 down", "poweroff", "1"},
                          {true, 0, "", "reboot", "0"},
                          {true, -5, "back soon", "reboot", "1"}};
    size_t seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The clock the request is made from: time() reads a coarse clock
        // that may still show the second before.
        const auto seconds = [] {
            return static_cast<long long>(
                std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                    .count());
        };
        const long long before = seconds();
        platform::scheduleShutdown(c.reboot, std::chrono::seconds(c.delay), c.message);
        const long long after = seconds();
        const std::vector<std::string> calls = logind.calls();
        ASSERT_EQ(calls.size(), seen + 2);
        EXPECT_EQ(calls[seen], std::string("SetWallMessage ") + c.message + " " + c.enabled);
        const std::string schedule = calls[seen + 1];
        const std::string head = std::string("ScheduleShutdown ") + c.type + " ";
        ASSERT_EQ(schedule.rfind(head, 0), 0u) << schedule;
        // The scheduled time is in microseconds; dividing by 1000000 gives whole seconds for
        // comparison.
        const long long at = std::stoll(schedule.substr(head.size())) / 1000000;
        const int ahead = c.delay > 0 ? c.delay : 0;
        // With a 30 s delay and before = 100, at must lie between 130 and after + 30, which allows
        // for the request taking a second or more.
        EXPECT_GE(at, before + ahead);
        EXPECT_LE(at, after + ahead);
        seen += 2;
    }
}

} // namespace
