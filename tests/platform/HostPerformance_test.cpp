/*
 * Checks HostPerformance's memory figures, processor load, process count and login count against a
 * fixture proc folder and utmp file from ProcFixture, against hand-written meminfo text, and
 * against the live system's free command. The settings carry the proc root, the utmp path, the
 * sample interval and a betweenSamples hook that runs between the two reads of stat, so a test can
 * rewrite stat in the middle of a load reading. A figure that cannot be read must throw a
 * runtime_error whose text names the path and the reason, and errorOf turns that into a comparable
 * string.
 */
#include "platform/HostPerformance.h"

#include "RunCommand.h"
#include "ProcFixture.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <stdexcept>

using platform::CpuTimes;
using platform::HostPerformance;
using platform::HostPerformanceSettings;
using platform::MemoryFigures;

namespace {

// Returns the what() text of a runtime_error thrown by f, or "no error" if f returns; any other
// exception escapes and fails the test.
std::string errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}

TEST(HostPerformance, FiguresOfAFixtureProcFolder)
{
    ProcFixture proc;
    const HostPerformance host(proc.settings());

    const MemoryFigures m = host.memory();
    EXPECT_EQ(m.memTotal, 8388608u);
    EXPECT_EQ(m.memAvailable, 2097152u);
    EXPECT_EQ(m.swapTotal, 1048576u);
    EXPECT_EQ(m.swapFree, 524288u);
    // Three process folders among "self", "sys" and a file.
    EXPECT_EQ(host.processCount(), 3u);
    // Two live login sessions; one whose process is gone, a login prompt and
    // the boot record do not count.
    EXPECT_EQ(host.userCount(), 2u);
}

TEST(HostPerformance, ProcessorLoadComesFromTwoSamplesOfStat)
{
    ProcFixture proc;
    HostPerformanceSettings settings = proc.settings();
    int samplesBetween = 0;
    // The hook runs once, after the first stat read, so the text written here is the second
    // sample.
    settings.betweenSamples = [&] {
        ++samplesBetween;
        // 100 of 200 jiffies busy; iowait counts as idle, guest time is in user time.
        proc.writeStat("cpu  175 0 125 850 50 0 0 0 40 0\n");
    };
    // First sample: busy 100+0+100 = 200 of 1000, with guest 20 already inside user 100. Second
    // sample: busy 300 of 1200, since iowait 50 counts as idle. The difference is 100 of 200,
    // which gives 50; the cpu0 line does not change it.
    proc.writeStat("cpu  100 0 100 800 0 0 0 0 20 0\ncpu0 100 0 100 800 0 0 0 0 20 0\n");
    EXPECT_EQ(HostPerformance(settings).cpuLoadPercent(), 50u);
    EXPECT_EQ(samplesBetween, 1);
}

TEST(HostPerformance, LoadIsAWholePercentWithHalvesUp)
{
    struct Case { CpuTimes first, second; uint32_t percent; };
    // Each CpuTimes is {busy, total}. 1/3 rounds to 33 and 2/3 to 67; 1/8 = 12.5 rounds up to 13;
    // no change in total gives 0 instead of a division by zero; 0 busy of 100 gives 0.
    const Case cases[] = {
        {{0, 0}, {1, 3}, 33},      {{0, 0}, {2, 3}, 67},  {{10, 100}, {11, 108}, 13},
        {{10, 100}, {10, 100}, 0}, {{0, 0}, {50, 50}, 100}, {{5, 100}, {5, 200}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HostPerformance::loadBetween(c.first, c.second), c.percent)
            << c.second.busy - c.first.busy << "/" << c.second.total - c.first.total;
}

TEST(HostPerformance, OldKernelsWithoutMemAvailable)
{
    const MemoryFigures m = HostPerformance::parseMeminfo(
        "MemTotal:        1000 kB\nMemFree:          100 kB\nBuffers:           50 kB\nCached:           250 kB\n"
        "SwapCached:        7 kB\nSwapTotal:          0 kB\nSwapFree:           0 kB\n");
    // Without MemAvailable, the figure is MemFree + Buffers + Cached = 100 + 50 + 250 = 400;
    // SwapCached is left out.
    EXPECT_EQ(m.memAvailable, 400u);
}

TEST(HostPerformance, AFigureThatCannotBeReadIsAnErrorNeverZero)
{
    TempDir empty;
    HostPerformanceSettings settings;
    settings.procRoot = empty.file("proc");
    settings.utmpPath = empty.path();  // a folder: cannot be read as records
    settings.sampleInterval = std::chrono::milliseconds(0);
    const HostPerformance host(settings);
    // Each figure reports its own file under the missing root with the strerror text, and
    // processCount reports the root itself.
    EXPECT_EQ(errorOf([&] { host.memory(); }), empty.file("proc") + "/meminfo: No such file or directory");
    EXPECT_EQ(errorOf([&] { host.cpuLoadPercent(); }), empty.file("proc") + "/stat: No such file or directory");
    EXPECT_EQ(errorOf([&] { host.processCount(); }), empty.file("proc") + ": No such file or directory");
    EXPECT_EQ(errorOf([&] { host.userCount(); }), empty.path() + ": Is a directory");

    // The files exist but lack what each figure needs: MemTotal in meminfo, and the aggregate cpu
    // line in stat.
    empty.write("meminfo", "MemFree: 5 kB\n");
    empty.write("stat", "intr 5\n");
    settings.procRoot = empty.path();
    EXPECT_EQ(errorOf([&] { HostPerformance(settings).memory(); }), empty.path() + "/meminfo: meminfo gives no MemTotal");
    EXPECT_EQ(errorOf([&] { HostPerformance(settings).cpuLoadPercent(); }),
              empty.path() + "/stat: the processor line of stat cannot be read");
}

TEST(HostPerformance, TheRealProcAgreesWithFree)
{
    HostPerformanceSettings settings;
    settings.sampleInterval = std::chrono::milliseconds(20);
    const HostPerformance host(settings);
    const MemoryFigures m = host.memory();
    // LC_ALL=C keeps the "Mem:" label and the plain number format that the parsing below expects.
    const CommandResult free = runCommand("LC_ALL=C free -k");
    ASSERT_EQ(free.status, 0);
    std::istringstream lines(free.output);
    std::string line, label;
    double total = 0, used = 0, freeKb = 0, shared = 0, cache = 0, available = 0;
    while (std::getline(lines, line))
        if (line.rfind("Mem:", 0) == 0)
            std::istringstream(line) >> label >> total >> used >> freeKb >> shared >> cache >> available;
    ASSERT_GT(total, 0);
    const double ours = 100.0 * static_cast<double>(m.memTotal - m.memAvailable) / static_cast<double>(m.memTotal);
    // The used share, (total − available) / total, must agree with free's to within one percentage
    // point.
    EXPECT_NEAR(ours, 100.0 * (total - available) / total, 1.0);
    EXPECT_GT(host.processCount(), 0u);
    EXPECT_LE(host.cpuLoadPercent(), 100u);
}

} // namespace
