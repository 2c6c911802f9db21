#include "support/ProbeBench.h"
#include "RunCommand.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>

namespace {

// The volume of a folder as coreutils' stat reports it: total and free
// (all free blocks, not only the user's) in MB.
struct Volume
{
    std::uint64_t totalMb = 0;
    std::uint64_t freeMb = 0;
};

Volume volumeOf(const std::string& path)
{
    const CommandResult r = runCommand("stat -f -c '%b %f %S' " + shellQuote(path));
    std::uint64_t blocks = 0, freeBlocks = 0, size = 0;
    std::istringstream(r.output) >> blocks >> freeBlocks >> size;
    return {blocks * size / 1048576, freeBlocks * size / 1048576};
}

// A tmpfs of its own, so that nothing else changes its free space while
// the test runs: 64 MB with 10 MB used.
class PrivateVolume
{
public:
    PrivateVolume()
    {
        mounted_ = runCommand("mount -t tmpfs -o size=64m orvtest " + shellQuote(dir_.path()) + " 2>&1").status == 0;
        if (mounted_)
            dir_.write("ballast.bin", std::string(10 * 1048576, 'b'));
    }
    ~PrivateVolume()
    {
        if (mounted_)
            runCommand("umount " + shellQuote(dir_.path()));
    }
    bool mounted() const { return mounted_; }
    const std::string& path() const { return dir_.path(); }

private:
    TempDir dir_;
    bool mounted_ = false;
};

TEST(LEFileDiskSpace, FreeAndUsedAgainstTheThreshold)
{
    PrivateVolume dir;
    if (!dir.mounted())
        GTEST_SKIP() << "a tmpfs cannot be mounted here (the test needs root)";
    const Volume v = volumeOf(dir.path());
    ASSERT_EQ(v.totalMb, 64u);
    ASSERT_GT(v.totalMb, 0u);
    const std::uint64_t usedMb = v.totalMb - v.freeMb;
    const unsigned freePercent = static_cast<unsigned>(static_cast<double>(v.freeMb) / v.totalMb * 100.0);
    // The used share, rounded down: the volume is far from half full, so the
    // used and the free share lie on different sides of each threshold below.
    const auto usedPercent = static_cast<std::int64_t>(static_cast<double>(usedMb) / v.totalMb * 100.0);
    ASSERT_LT(usedPercent + 1, static_cast<std::int64_t>(freePercent));
    const std::string text = "Total space is " + std::to_string(v.totalMb / 1024) + " GB. Space free \u2014 "
                             + std::to_string(v.freeMb / 1024) + " GB (" + std::to_string(freePercent) + "%).";
    struct Case { const char* what; const char* size; std::int64_t value; int color; };
    const Case cases[] = {
        {"less", "value", static_cast<std::int64_t>(v.freeMb) + 1, ColorGreen},
        {"less", "value", static_cast<std::int64_t>(v.freeMb), ColorRed},  // strict
        {"less", "value", 0, ColorRed},
        {"more", "value", static_cast<std::int64_t>(usedMb) - 1, ColorGreen},
        {"more", "value", static_cast<std::int64_t>(usedMb), ColorRed},
        {"less", "percent", freePercent + 1, ColorGreen},
        {"less", "percent", 0, ColorRed},
        {"more", "percent", 100, ColorRed},
        {"more", "percent", usedPercent, ColorGreen},
        {"more", "percent", usedPercent + 1, ColorRed},
        // A negative threshold exceeds every size.
        {"less", "value", -1, ColorGreen},
        {"more", "percent", -1, ColorRed},
    };
    ProbeBench bench;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + c.size + " " + std::to_string(c.value));
        LNMonitor* m = bench.monitor(MonitorDiskSpace, {{"name", dir.path()}, {"what", c.what}, {"size", c.size},
                                                        {"value", std::to_string(c.value)}});
        const LNMonitor::Result r = bench.run(m);
        EXPECT_EQ(r.color, c.color);
        EXPECT_EQ(r.statusText, text);
    }
}

TEST(LEFileDiskSpace, AVolumeOfNoSizeAndAMissingPath)
{
    ProbeBench bench;
    // /proc reports no blocks at all.
    LNMonitor* none = bench.monitor(MonitorDiskSpace, {{"name", "/proc"}, {"what", "less"}, {"size", "percent"}, {"value", "10"}});
    const LNMonitor::Result r = bench.run(none);
    EXPECT_EQ(r.statusText, "Total space is 0 GB. Space free \u2014 0 GB (0%).");
    EXPECT_EQ(r.color, ColorGreen);

    LNMonitor* missing = bench.monitor(MonitorDiskSpace, {{"name", "/nowhere/at/all"}, {"what", "less"}});
    const LNMonitor::Result m = bench.run(missing);
    EXPECT_EQ(m.color, ColorBlack);
    EXPECT_EQ(m.statusText, "No such file or directory");
}

} // namespace
