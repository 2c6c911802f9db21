/*
 * Tests LEWinPerformance::check_monitor against /proc files from ProcFixture, whose settings SetUp
 * makes the default for HostPerformance and TearDown resets. Each check builds its monitor through
 * PerformanceCheck and compares the status text and the code, the error text for what is refused,
 * and with runProbe the color. One test skips the fixture and compares the real physical memory
 * figure with the output of free.
 */
#include "monitoring/LEWinPerformance.h"

#include "common/LCError.h"
#include "model/LNDevice.h"
#include "model/LNMonitor.h"
#include "RunCommand.h"
#include "ProbeRun.h"
#include "ProcFixture.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// A performance monitor on a device at the given address (empty: this computer).
struct PerformanceCheck : CheckedMonitor
{
    PerformanceCheck(const std::string& ip, const std::map<std::string, std::string>& params)
        : CheckedMonitor("box", "performance", 13, ip, params)
    {
    }
};

class LEWinPerformanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::HostPerformanceSettings settings = proc.settings();
        // The CPU figure comes from two samples of the stat file. This callback runs between them
        // and writes nextStat, so the second sample differs from the first one that each case
        // writes.
        settings.betweenSamples = [this] { proc.writeStat(nextStat); };
        platform::HostPerformance::setDefaultSettings(settings);
    }
    void TearDown() override { platform::HostPerformance::setDefaultSettings({}); }

    ProcFixture proc;
    std::string nextStat = "cpu  190 0 100 810 0 0 0 0 0 0\n";  // 90 of 100 jiffies busy
};

TEST_F(LEWinPerformanceTest, FiguresAndThresholds)
{
    struct Case { const char* what; const char* rule; const char* value; const char* status; int result; };
    // For cpu, the first sample sums to 1000 jiffies with 800 idle and the second to 1100 with 810
    // idle, so 90 of the 100 new jiffies are busy. Physical memory is 6291456 of 8388608 KB in
    // use, 75%; virtual memory is 6815744 of 9437184 KB, 72.2%, shown as 72. A figure equal to the
    // value passes both more and less. An empty value passes more, and a value that is no number
    // fails less.
    const Case cases[] = {
        {"cpu", "more", "90", "CPU load percentage is 90%.", 1},
        {"cpu", "more", "91", "CPU load percentage is 90%.", 2},
        {"physical", "less", "75", "Used physical memory percentage is 75%.", 1},
        {"physical", "less", "74", "Used physical memory percentage is 75%.", 2},
        // (8388608 - 2097152 + 1048576 - 524288) of (8388608 + 1048576) KB
        {"virtual", "equal", "72", "Used virtual memory percentage is 72%.", 1},
        {"user", "equal", "2", "Number of users is 2.", 1},
        {"user", "not_equal", "2", "Number of users is 2.", 2},
        {"process", "more", "", "Number of processes is 3.", 1},
        {"process", "less", "many", "Number of processes is 3.", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + c.rule + " " + c.value);
        // This is rewritten in each case, so every check starts from the same first sample while
        // nextStat stays the same.
        proc.writeStat("cpu  100 0 100 800 0 0 0 0 0 0\n");
        // The credentials of a monitor of this computer are not used.
        PerformanceCheck checked("", {{"what", c.what}, {"rule", c.rule}, {"value", c.value}, {"user", "alice"}, {"x_passwd", "pw"}});
        std::string status;
        EXPECT_EQ(LEWinPerformance::check_monitor(checked.monitor, status), c.result);
        EXPECT_EQ(status, c.status);
    }
}

TEST_F(LEWinPerformanceTest, HalvesRoundUpAndNoMemoryIsZero)
{
    proc.writeMeminfo("MemTotal: 8 kB\nMemAvailable: 7 kB\n");  // 12.5 %
    PerformanceCheck checked("", {{"what", "physical"}, {"rule", "equal"}, {"value", "13"}});
    std::string status;
    // 1 of 8 KB is 12.5%, which rounds up to 13, so equal 13 holds.
    EXPECT_EQ(LEWinPerformance::check_monitor(checked.monitor, status), 1);
    EXPECT_EQ(status, "Used physical memory percentage is 13%.");
    // With no memory at all, the figure is 0 and equal 13 fails.
    proc.writeMeminfo("MemTotal: 0 kB\nMemAvailable: 0 kB\n");
    EXPECT_EQ(LEWinPerformance::check_monitor(checked.monitor, status), 2);
    EXPECT_EQ(status, "Used physical memory percentage is 0%.");
}

TEST_F(LEWinPerformanceTest, WhatCannotBeReadEndsBlack)
{
    // Returns the message of the LCError the check throws. If the check returns instead, it gives
    // "not black: " and the status, which matches no expected text.
    auto black = [](const std::string& ip, const std::string& what) {
        PerformanceCheck c(ip, {{"what", what}, {"rule", "more"}, {"value", "0"}});
        std::string status;
        try {
            LEWinPerformance::check_monitor(c.monitor, status);
        } catch (const LCError& e) {
            return e.message();
        }
        return "not black: " + status;
    };
    EXPECT_EQ(black("192.0.2.7", "cpu"),
              "Performance figures of another computer (192.0.2.7) cannot be read here: only this computer's are available.");
    // A figure the check does not read says which value is wrong and what it may be.
    for (const char* what : {"disk", "CPU", "cpu2"}) {
        // Names are matched exactly, so "CPU" in capitals and "cpu2" with a suffix are refused
        // just like "disk".
        SCOPED_TRACE(what);
        EXPECT_EQ(black("", what), std::string("The performance figure \"") + what + "\" is none of those the check reads: "
                  "cpu (CPU load percentage), physical (used physical memory percentage), virtual (used virtual memory "
                  "percentage), process (number of processes) or user (number of users).");
    }
}

TEST(LEWinPerformance, TheRealProcAgreesWithFree)
{
    PerformanceCheck checked("127.0.0.1", {{"what", "physical"}, {"rule", "more"}, {"value", "0"}});
    std::string status;
    ASSERT_EQ(LEWinPerformance::check_monitor(checked.monitor, status), 1);
    unsigned ours = 0;
    ASSERT_EQ(std::sscanf(status.c_str(), "Used physical memory percentage is %u%%.", &ours), 1) << status;

    // LC_ALL=C fixes the "Mem:" label and the column order that the parse below relies on: total,
    // used, free, shared, buff/cache and available, all in KB.
    const CommandResult free = runCommand("LC_ALL=C free -k");
    std::istringstream lines(free.output);
    std::string line, label;
    double total = 0, used = 0, freeKb = 0, shared = 0, cache = 0, available = 0;
    while (std::getline(lines, line))
        if (line.rfind("Mem:", 0) == 0)
            std::istringstream(line) >> label >> total >> used >> freeKb >> shared >> cache >> available;
    ASSERT_GT(total, 0);
    // Used memory is total minus available, the measure the halves test shows the check using. One
    // point of tolerance allows for rounding and for memory changing between the two reads.
    EXPECT_NEAR(static_cast<double>(ours), 100.0 * (total - available) / total, 1.0);
}

} // namespace

namespace {

TEST_F(LEWinPerformanceTest, TheWholeCheckWritesTheFigureIntoTheMonitor)
{
    PerformanceCheck checked("", {{"what", "physical"}, {"rule", "more"}, {"value", "80"}, {"status", "down"}});
    // 75 % is below 80: red, turned green by "down".
    LNMonitor::Result r = runProbe<LEWinPerformance>(checked.monitor);
    EXPECT_EQ(r.color, ColorGreen);
    EXPECT_EQ(r.statusText, "Used physical memory percentage is 75%.");

    // A remote address is refused whatever the rule, and runProbe shows the refusal text as black.
    PerformanceCheck remote("192.0.2.7", {{"what", "cpu"}, {"rule", "more"}, {"value", "0"}});
    r = runProbe<LEWinPerformance>(remote.monitor);
    EXPECT_EQ(r.color, ColorBlack);
    EXPECT_EQ(r.statusText,
              "Performance figures of another computer (192.0.2.7) cannot be read here: only this computer's are available.");
}

} // namespace
