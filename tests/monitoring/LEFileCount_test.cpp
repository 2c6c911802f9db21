/*
 * Tests the file count check on a fixed folder tree. "look" and "subfolders" decide which entries
 * are counted. The rule and count decide the colour, and failures and path length limits are
 * covered too. Each case builds a monitor through ProbeBench and checks the colour and the text
 * "Number of files in folder is N.".
 */
#include "monitoring/LEFileCount.h"
#include "support/ProbeBench.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// top: a.txt b.txt .hidden empty/ sub/ (c.txt deep/ (d.txt e.txt)) and a
// symbolic link to sub, which is never descended.
class FolderTree
{
public:
    // Each file holds one byte; only the entries matter.
    FolderTree()
    {
        namespace fs = std::filesystem;
        fs::create_directories(dir.file("top/empty"));
        fs::create_directories(dir.file("top/sub/deep"));
        for (const char* f : {"top/a.txt", "top/b.txt", "top/.hidden", "top/sub/c.txt", "top/sub/deep/d.txt", "top/sub/deep/e.txt"})
            dir.write(f, "x");
        fs::create_directory_symlink(dir.file("top/sub"), dir.file("top/link"));
    }
    std::string top() const { return dir.file("top"); }

    TempDir dir;
};

TEST(LEFileCount, EntriesByLookAndSubfolders)
{
    FolderTree tree;
    struct Case { const char* look; const char* subfolders; int count; };
    const Case cases[] = {
        // a b .hidden link
        {"unset", "unset", 4},
        // + empty sub
        {"unset", "set", 6},
        // files at every depth: a b .hidden link c d e
        {"set", "unset", 7},
        // and every folder: + empty sub deep
        {"set", "set", 10},
    };
    ProbeBench bench;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.look) + " " + c.subfolders);
        LNMonitor* m = bench.monitor(MonitorFileCount, {{"name", tree.top()}, {"look", c.look},
                                                        {"subfolders", c.subfolders}, {"rule", "equal"},
                                                        {"count", std::to_string(c.count)}});
        const LNMonitor::Result r = bench.run(m);
        EXPECT_EQ(r.color, ColorGreen);
        EXPECT_EQ(r.statusText, "Number of files in folder is " + std::to_string(c.count) + ".");
    }
}

TEST(LEFileCount, TheRules)
{
    FolderTree tree;
    struct Case { const char* rule; const char* count; int color; };
    const Case cases[] = {
        {"more", "4", ColorGreen}, {"more", "5", ColorRed},   {"less", "4", ColorGreen},
        {"less", "3", ColorRed},   {"equal", "4", ColorGreen}, {"equal", "5", ColorRed},
        {"not_equal", "4", ColorRed}, {"", "5", ColorGreen},  {"more", "-1", ColorGreen},
    };
    ProbeBench bench;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rule) + " " + c.count);
        LNMonitor* m = bench.monitor(MonitorFileCount, {{"name", tree.top()}, {"rule", c.rule}, {"count", c.count}});
        EXPECT_EQ(bench.run(m).color, c.color);
    }
}

TEST(LEFileCount, FoldersThatCannotBeCounted)
{
    FolderTree tree;
    ProbeBench bench;

    LNMonitor* empty = bench.monitor(MonitorFileCount, {{"name", tree.dir.file("top/empty")}, {"rule", "equal"}, {"count", "0"}});
    const LNMonitor::Result e = bench.run(empty);
    EXPECT_EQ(e.color, ColorGreen);
    EXPECT_EQ(e.statusText, "Number of files in folder is 0.");

    // A missing folder is black, with its own text and no count.
    LNMonitor* missing = bench.monitor(MonitorFileCount, {{"name", tree.dir.file("nowhere")}, {"rule", "more"}});
    const LNMonitor::Result r = bench.run(missing);
    EXPECT_EQ(r.color, ColorBlack);
    EXPECT_EQ(r.statusText, "Can not open folder.");

    // A folder whose path is too long counts 0, also deep inside a tree.
    std::string longPath = tree.dir.path();
    // Adds 40-character folder names until the path is longer than kMaxPath.
    while (longPath.size() <= LEFileCount::kMaxPath)
        longPath += "/" + std::string(40, 'n');
    std::filesystem::create_directories(longPath);
    tree.dir.write(longPath.substr(tree.dir.path().size() + 1) + "/f.txt", "x");
    LNMonitor* tooLong = bench.monitor(MonitorFileCount, {{"name", longPath}, {"rule", "equal"}, {"count", "0"}});
    // The over-long folder holds f.txt but counts 0.
    EXPECT_EQ(bench.run(tooLong).color, ColorGreen);
    // The first 40-character folder under the temp dir; its path is short, and the long path lies
    // below it.
    const std::string start = longPath.substr(0, tree.dir.path().size() + 41);
    // The recursive look reaches f.txt only through a path past the limit, so the count is 0.
    // Folders are not counted with subfolders unset.
    LNMonitor* deep = bench.monitor(MonitorFileCount, {{"name", start}, {"look", "set"}, {"subfolders", "unset"},
                                                       {"rule", "equal"}, {"count", "0"}});
    const LNMonitor::Result d = bench.run(deep);
    EXPECT_EQ(d.color, ColorGreen) << d.statusText;
}

} // namespace
