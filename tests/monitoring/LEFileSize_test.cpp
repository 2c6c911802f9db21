#include "monitoring/LCRemoteResource.h"
#include "support/ProbeBench.h"
#include "SambaServer.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(LEFileSize, TheBoundsInKilobytes)
{
    TempDir dir;
    dir.write("ten.bin", std::string(10240, 'x'));          // 10 KB
    dir.write("almost.bin", std::string(11263, 'x'));       // still 10 KB
    dir.write("nine.bin", std::string(10239, 'x'));         // 9 KB
    std::filesystem::create_directory(dir.file("folder"));
    struct Case { const char* file; const char* more; const char* less; int color; const char* text; };
    const Case cases[] = {
        {"ten.bin", "10", "0", ColorGreen, "File size is 10 KB."},
        {"almost.bin", "10", "0", ColorGreen, "File size is 10 KB."},
        {"nine.bin", "10", "0", ColorRed, "File size is 9 KB."},
        {"ten.bin", "0", "10", ColorGreen, "File size is 10 KB."},
        {"ten.bin", "0", "9", ColorRed, "File size is 10 KB."},
        {"ten.bin", "20", "10", ColorRed, "File size is 10 KB."},
        {"ten.bin", "0", "0", ColorGreen, "File size is 10 KB."},
        {"ten.bin", "", "", ColorGreen, "File size is 10 KB."},
        // A negative bound reads as a huge unsigned one.
        {"ten.bin", "-1", "0", ColorRed, "File size is 10 KB."},
        {"missing.bin", "0", "0", ColorBlack, "Can not open file."},
        {"folder", "0", "0", ColorBlack, "Can not open file."},
    };
    ProbeBench bench;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " more " + c.more + " less " + c.less);
        LNMonitor* m = bench.monitor(MonitorFileSize, {{"name", dir.file(c.file)}, {"more", c.more}, {"less", c.less}});
        const LNMonitor::Result r = bench.run(m);
        EXPECT_EQ(r.color, c.color);
        EXPECT_EQ(r.statusText, c.text);
    }
}

TEST(LEFileSize, ThroughAShare)
{
    SambaServer server;
    if (!server.ready())
        GTEST_SKIP() << server.why();
    LCRemoteResource::set_port(server.port());
    server.write("report.bin", std::string(5 * 1024 + 7, 'r'));
    struct Case { const char* name; const char* password; int color; const char* text; };
    const Case cases[] = {
        {"right password", SambaServer::kPassword, ColorGreen, "File size is 5 KB."},
        {"wrong password", "not-the-password", ColorBlack, LCRemoteResource::logon_failure_text()},
    };
    ProbeBench bench;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LNMonitor* m = bench.monitor(MonitorFileSize, {{"name", std::string(SambaServer::kShare) + "\\report.bin"},
                                                       {"more", "5"}, {"less", "6"},
                                                       {"user", SambaServer::kUser}, {"x_passwd", c.password}});
        const LNMonitor::Result r = bench.run(m);
        EXPECT_EQ(r.color, c.color);
        EXPECT_EQ(r.statusText, c.text);
    }
    LCRemoteResource::set_port(0);
}

} // namespace
