/*
 * Tests LEWinServiceState::check_monitor and runProbe. Services of this computer are read from
 * FakeSystemd's units, and those of another computer through FakeNet with the monitor's
 * credentials. Each case compares the status text, and the returned code against the expected
 * state, or the error text and black color for a service that cannot be found.
 */
#include "monitoring/LEWinServiceState.h"

#include "common/LCError.h"
#include "model/LNDevice.h"
#include "model/LNMonitor.h"
#include "FakeNet.h"
#include "FakeSystemd.h"
#include "ProbeRun.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A service monitor on a device at the given address (empty: this computer).
struct ServiceCheck : CheckedMonitor
{
    ServiceCheck(const std::string& ip, const std::map<std::string, std::string>& params)
        : CheckedMonitor("box", "service", 11, ip, params)
    {
    }
};

// Returns the message of the LCError the check throws, or "not black: " and the status when the
// check returns.
std::string blackText(const std::string& ip, const std::map<std::string, std::string>& params)
{
    ServiceCheck c(ip, params);
    std::string status;
    try {
        LEWinServiceState::check_monitor(c.monitor, status);
    } catch (const LCError& e) {
        return e.message();
    }
    return "not black: " + status;
}

TEST(LEWinServiceState, UnitsOfThisComputerAgainstTheExpectedState)
{
    // The unit fields decide the state shown: active running reads as running, inactive dead as
    // stopped, a last field of frozen as paused even while active, and activating as undefined.
    FakeSystemd systemd({
        {"web.service", {"loaded", "active", "running", "running"}},
        {"cron.service", {"loaded", "inactive", "dead", "running"}},
        {"db.service", {"loaded", "active", "running", "frozen"}},
        {"booting.service", {"loaded", "activating", "start", "running"}},
    });
    // why() gives the reason when the fake cannot be set up, and the assertion stops the test
    // there.
    ASSERT_TRUE(systemd.ready()) << systemd.why();

    struct Case { const char* service; const char* state; const char* status; int result; };
    // The expected state is compared exactly, so "Running" fails against running. An undefined
    // service passes when other or no state is expected, and fails against running.
    const Case cases[] = {
        {"web", "running", "Service is running.", 1},
        {"cron", "stopped", "Service is stopped.", 1},
        {"db", "paused", "Service is paused.", 1},
        {"db", "running", "Service is paused.", 2},
        {"booting", "running", "Service sate is undefined.", 2},
        {"booting", "other", "Service sate is undefined.", 1},
        {"booting", "", "Service sate is undefined.", 1},
        {"web", "other", "Service is running.", 2},
        {"web", "Running", "Service is running.", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.service) + " expected " + c.state);
        // The check appends .service to the name given, as the ghost error text shows.
        ServiceCheck checked("", {{"service", c.service}, {"state", c.state}});
        std::string status;
        EXPECT_EQ(LEWinServiceState::check_monitor(checked.monitor, status), c.result);
        EXPECT_EQ(status, c.status);
    }
    EXPECT_EQ(blackText("127.0.0.1", {{"service", "ghost"}, {"state", "stopped"}}),
              "The service ghost.service does not exist on this computer.");
}

TEST(LEWinServiceState, AnotherComputerIsAskedThroughNetWithTheMonitorsCredentials)
{
    FakeNet net;
    // The paused state comes from net's line of output, and the expected paused makes the result
    // 1.
    net.answer("Spooler service is paused.\n", "", 0);
    ServiceCheck checked("192.0.2.7", {{"service", "Spooler"}, {"state", "paused"}, {"user", "alice"}, {"x_passwd", "pw"}});
    std::string status;
    EXPECT_EQ(LEWinServiceState::check_monitor(checked.monitor, status), 1);
    EXPECT_EQ(status, "Service is paused.");
    EXPECT_EQ(net.noted("auth"), "username = alice\npassword = pw\n");
    // The address follows -S on its own line among the noted arguments.
    EXPECT_NE(net.noted("args").find("-S\n192.0.2.7\n"), std::string::npos);

    // A failing net call throws with net's error text, its final newline removed.
    net.answer("", "Failed to open service.  [WERR_SERVICE_DOES_NOT_EXIST]\n", 255);
    EXPECT_EQ(blackText("192.0.2.7", {{"service", "Ghost"}, {"state", "stopped"}}),
              "Failed to open service.  [WERR_SERVICE_DOES_NOT_EXIST]");
}

} // namespace

namespace {

// The whole check on the probe's thread, as the engine runs it.
TEST(LEWinServiceState, ChecksEndInTheMonitorAsGreenRedOrBlack)
{
    FakeSystemd systemd({
        {"web.service", {"loaded", "active", "running", "running"}},
        {"cron.service", {"loaded", "inactive", "dead", "running"}},
        {"db.service", {"loaded", "active", "running", "frozen"}},
    });
    ASSERT_TRUE(systemd.ready()) << systemd.why();
    struct Case { const char* service; const char* state; const char* status; int color; };
    const Case cases[] = {
        {"web", "running", "Service is running.", ColorGreen},
        {"cron", "stopped", "Service is stopped.", ColorGreen},
        {"db", "paused", "Service is paused.", ColorGreen},
        {"db", "running", "Service is paused.", ColorRed},
        {"ghost", "stopped", "The service ghost.service does not exist on this computer.", ColorBlack},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.service);
        // With status up, a match ends green and a mismatch red; the performance test shows down
        // turning a failed check green.
        ServiceCheck checked("", {{"service", c.service}, {"state", c.state}, {"status", "up"}});
        const LNMonitor::Result r = runProbe<LEWinServiceState>(checked.monitor);
        EXPECT_EQ(r.color, c.color);
        EXPECT_EQ(r.statusText, c.status);
    }
}

} // namespace
