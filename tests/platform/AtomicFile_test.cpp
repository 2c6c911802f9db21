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

TEST(AtomicFile, ReadsEveryByteOfAFileLargerThanOneRead)
{
    TempDir dir;
    std::string content(200000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7 % 256);
    dir.write("big.bin", content);
    std::string read = "left over";
    ASSERT_TRUE(platform::readWholeFile(dir.file("big.bin"), read));
    EXPECT_EQ(read, content);
    dir.write("empty", "");
    ASSERT_TRUE(platform::readWholeFile(dir.file("empty"), read));
    EXPECT_EQ(read, "");
}

TEST(AtomicFile, WhatCannotBeReadIsFalseWithTheReason)
{
    TempDir dir;
    // A directory opens but fails its first read: a stream buffer iterator
    // throws there, which would end a process reading a path that names one.
    struct Case
    {
        std::string path;
        int error;
    };
    const Case cases[] = {
        {dir.path(), EISDIR},
        {dir.file("missing"), ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string read;
        errno = 0;
        EXPECT_FALSE(platform::readWholeFile(c.path, read));
        EXPECT_EQ(errno, c.error);
    }
}
