/*
 * Tests the file comparison check through ProbeBench. Each case builds two files and sets
 * "content" and "what", then checks both the colour and the status text. Sizes are compared first.
 * Contents are compared only when "content" is set. A missing file is reported as first or second,
 * and the same path given twice is reported without opening anything.
 */
#include "support/ProbeBench.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

TEST(LEFileCompare, SizesContentsAndWhat)
{
    TempDir dir;
    const std::string block(3000, 'b');
    dir.write("one.txt", block + "tail-A");
    dir.write("same.txt", block + "tail-A");
    // 3000 equal bytes come first, so the difference lies beyond the first few kilobytes.
    dir.write("other.txt", block + "tail-B");  // same size, one byte differs late
    dir.write("short.txt", "short");
    dir.write("empty1", "");
    dir.write("empty2", "");
    struct Case { const char* first; const char* second; const char* content; const char* what; int color; const char* text; };
    const Case cases[] = {
        {"one.txt", "same.txt", "set", "equal", ColorGreen, "Files are equal."},
        {"one.txt", "other.txt", "set", "equal", ColorRed, "File contents differ."},
        {"one.txt", "other.txt", "set", "not_equal", ColorGreen, "File contents differ."},
        {"one.txt", "other.txt", "unset", "equal", ColorGreen, "Files are equal."},
        {"one.txt", "short.txt", "set", "equal", ColorRed, "File sizes differ."},
        {"empty1", "empty2", "set", "equal", ColorGreen, "Files are equal."},
        {"one.txt", "same.txt", "set", "", ColorRed, "Files are equal."},
        {"missing", "one.txt", "set", "equal", ColorBlack, "Can not open first file."},
        {"one.txt", "missing", "set", "equal", ColorBlack, "Can not open second file."},
    };
    ProbeBench bench;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " " + c.second + " " + c.content + " " + c.what);
        LNMonitor* m = bench.monitor(MonitorFileCompare, {{"first", dir.file(c.first)}, {"second", dir.file(c.second)},
                                                          {"content", c.content}, {"what", c.what}});
        const LNMonitor::Result r = bench.run(m);
        EXPECT_EQ(r.color, c.color);
        EXPECT_EQ(r.statusText, c.text);
    }
}

TEST(LEFileCompare, OneTextNamesOneFileThatNeedNotExist)
{
    ProbeBench bench;
    for (const char* what : {"equal", "not_equal"}) {
        // Equal path texts give "Files are the same." without the file being opened, even though
        // it does not exist.
        LNMonitor* m = bench.monitor(MonitorFileCompare, {{"first", "/nowhere/x"}, {"second", "/nowhere/x"}, {"what", what}});
        const LNMonitor::Result r = bench.run(m);
        EXPECT_EQ(r.color, std::string(what) == "equal" ? ColorGreen : ColorRed);
        EXPECT_EQ(r.statusText, "Files are the same.");
    }
}

} // namespace
