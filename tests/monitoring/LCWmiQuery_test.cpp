/*
 * Runs LCWmiQuery against host figures read from a fake proc tree that ProcFixture provides. SetUp
 * installs default HostPerformance settings whose betweenSamples hook rewrites the CPU stat line,
 * so the load comes from two samples. Queries naming no host or this computer succeed. Other
 * hosts, malformed queries and a missing proc root fail with a fixed error text.
 */
#include "monitoring/LCWmiQuery.h"

#include "ProcFixture.h"

#include <gtest/gtest.h>

namespace {

class LCWmiQueryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::HostPerformanceSettings settings = proc.settings();
        // The first sample is user 100, system 100 and idle 800. This second one adds 30 user, 10
        // system and 60 idle, which is 40 busy out of 100, the LoadPercentage of 40 expected
        // below.
        settings.betweenSamples = [this] { proc.writeStat("cpu  130 0 110 860 0 0 0 0 0 0\n"); };
        platform::HostPerformance::setDefaultSettings(settings);
    }
    void TearDown() override { platform::HostPerformance::setDefaultSettings({}); }

    ProcFixture proc;
};

TEST_F(LCWmiQueryTest, TheFiguresOfThisComputer)
{
    struct Case { const char* query; const char* property; uint32_t value; };
    // A property the query did not select reads as 0, as does any property once close() is called.
    const Case cases[] = {
        {"SELECT LoadPercentage FROM Win32_Processor", "LoadPercentage", 40},
        {"SELECT TotalVisibleMemorySize, FreePhysicalMemory FROM Win32_OperatingSystem", "TotalVisibleMemorySize", 8388608},
        {"SELECT TotalVisibleMemorySize, FreePhysicalMemory FROM Win32_OperatingSystem", "FreePhysicalMemory", 2097152},
        {"SELECT TotalVirtualMemorySize, FreeVirtualMemory FROM Win32_OperatingSystem", "TotalVirtualMemorySize", 9437184},
        {"SELECT TotalVirtualMemorySize, FreeVirtualMemory FROM Win32_OperatingSystem", "FreeVirtualMemory", 2621440},
        {"SELECT NumberOfUsers FROM Win32_OperatingSystem", "NumberOfUsers", 2},
        {"select NumberOfProcesses from Win32_OperatingSystem", "NumberOfProcesses", 3},
        {"SELECT NumberOfProcesses FROM Win32_OperatingSystem", "NumberOfUsers", 0},
        {"SELECT NumberOfProcesses FROM Win32_OperatingSystem", "Caption", 0},
    };
    for (const auto& c : cases) {
        for (const char* server : {"", "\\\\localhost\\", "\\\\127.0.0.1\\"}) {
            // The first sample is rewritten before every query, since the hook leaves the file at
            // the second sample's figures.
            proc.writeStat("cpu  100 0 100 800 0 0 0 0 0 0\n");
            SCOPED_TRACE(std::string(c.query) + " " + c.property + " on " + server);
            LCWmiQuery q(server, "", "");
            ASSERT_TRUE(q.execute(c.query)) << q.errorText();
            EXPECT_EQ(q.getValue(c.property), c.value);
            q.close();
            EXPECT_EQ(q.getValue(c.property), 0u);
        }
    }
}

TEST_F(LCWmiQueryTest, FailuresCarryTheirReason)
{
    struct Case { const char* server; const char* query; const char* error; };
    const Case cases[] = {
        {"", "", "Query failed (0x80041017)."},
        {"", "SELECT FROM Win32_Processor", "Query failed (0x80041017)."},
        {"", "SELECT LoadPercentage FROM Win32_Fan", "Query failed (0x80041010)."},
        {"\\\\192.0.2.7\\", "SELECT NumberOfUsers FROM Win32_OperatingSystem",
         "Performance figures of another computer (192.0.2.7) cannot be read here: only this computer's are available."},
    };
    for (const auto& c : cases) {
        LCWmiQuery q(c.server, "alice", "pw");
        EXPECT_FALSE(q.execute(c.query)) << c.query;
        EXPECT_EQ(q.errorText(), c.error);
        EXPECT_EQ(q.getValue("NumberOfUsers"), 0u);
    }

    platform::HostPerformanceSettings broken = proc.settings();
    // Pointing the proc root at a missing directory makes execute fail with that path and the
    // system's error text.
    broken.procRoot = proc.root() + "/none";
    platform::HostPerformance::setDefaultSettings(broken);
    LCWmiQuery q("", "", "");
    EXPECT_FALSE(q.execute("SELECT NumberOfProcesses FROM Win32_OperatingSystem"));
    EXPECT_EQ(q.errorText(), proc.root() + "/none: No such file or directory");
}

} // namespace
