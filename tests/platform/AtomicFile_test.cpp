#include "platform/AtomicFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

int entries(const TempDir& dir)
{
    return static_cast<int>(std::distance(std::filesystem::directory_iterator(dir.path()), {}));
}

} // namespace

TEST(AtomicFile, KeepsTheOldContentsAsBackupReplacingAnOlderOne)
{
    TempDir dir;
    const std::string path = dir.file("p.xml");
    const std::string bak = path + ".bak";

    ASSERT_EQ(platform::writeFileKeepingBackup(path, "first", 0600, bak), 0);
    EXPECT_EQ(dir.read("p.xml"), "first");
    EXPECT_FALSE(std::filesystem::exists(bak)) << "nothing to keep yet";

    dir.write("p.xml.bak", "ancient");
    ASSERT_EQ(platform::writeFileKeepingBackup(path, "second", 0600, bak), 0);
    EXPECT_EQ(dir.read("p.xml"), "second");
    EXPECT_EQ(dir.read("p.xml.bak"), "first");
    ASSERT_EQ(platform::writeFileKeepingBackup(path, "third", 0600, bak), 0);
    EXPECT_EQ(dir.read("p.xml.bak"), "second");
    EXPECT_EQ(entries(dir), 2) << "no temporary file is left";
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(AtomicFile, AFailedWriteLeavesFileAndBackupAsTheyWere)
{
    TempDir dir;
    const std::string path = dir.file("p.xml");
    dir.write("p.xml", "current");
    dir.write("p.xml.bak", "older");

    signal(SIGXFSZ, SIG_IGN);
    rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 10;
    setrlimit(RLIMIT_FSIZE, &small);
    const int err = platform::writeFileKeepingBackup(path, std::string(100, 'x'), 0600, path + ".bak");
    setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_EQ(err, EFBIG);
    EXPECT_EQ(dir.read("p.xml"), "current");
    EXPECT_EQ(dir.read("p.xml.bak"), "older");
    EXPECT_EQ(entries(dir), 2);
}
