/*
 * Tests LEFileAccess, the file layer that the file checks use, on local paths and on an SMB share.
 * Without a connection it reaches only local files. Given an LCRemoteResource, it resolves share
 * paths against that connection. An optional stop flag cancels reads and listings that are under
 * way. Each call returns an errno value, or 0 on success. Share tests run against one SambaServer
 * per suite and are skipped where that server cannot start.
 */
#include "monitoring/LCRemoteResource.h"
#include "monitoring/LEFileAccess.h"
#include "TempDir.h"
#include "SambaServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

// Small blocks by default, so that a file takes many reads.
std::string readAll(LEFileAccess::Reader& reader, std::size_t block = 7)
{
    std::string out;
    std::vector<char> buffer(block);
    for (;;) {
        const long n = reader.read(buffer.data(), buffer.size());
        // Both end of file (0) and failure (-1) end the loop, so a failed read gives back only the
        // bytes read before it.
        if (n <= 0)
            return out;
        out.append(buffer.data(), static_cast<std::size_t>(n));
    }
}

// Keeps the entries whose directory flag matches, sorted, so that listing order cannot affect the
// comparisons.
std::vector<std::string> names(const std::vector<LEFileAccess::Entry>& entries, bool directories)
{
    std::vector<std::string> out;
    for (const LEFileAccess::Entry& e : entries)
        if (e.directory == directories)
            out.push_back(e.name);
    std::sort(out.begin(), out.end());
    return out;
}

// Six entries are listed in the end: big.txt and f0 to f4.
TEST(LEFileAccess, AStoppedCheckReadsNoFurtherBlockAndListsNoFurtherEntry)
{
    TempDir dir;
    dir.write("big.txt", std::string(1000, 'x'));
    for (int i = 0; i < 5; ++i)
        dir.write("f" + std::to_string(i), "");
    std::atomic<bool> stop{false};
    // The flag is read on each call, so setting it between calls takes effect on the next read or
    // listing.
    LEFileAccess files(nullptr, &stop);

    std::unique_ptr<LEFileAccess::Reader> reader;
    ASSERT_EQ(files.open(dir.file("big.txt"), reader), 0);
    char block[10];
    EXPECT_EQ(reader->read(block, sizeof block), 10);
    stop = true;
    // After one 10-byte block the stopped reader returns -1 and keeps ECANCELED for error().
    EXPECT_EQ(reader->read(block, sizeof block), -1);
    EXPECT_EQ(reader->error(), ECANCELED);

    std::vector<LEFileAccess::Entry> entries;
    EXPECT_EQ(files.list(dir.path(), entries), ECANCELED);
    // A cleared flag lets later calls run again on the same LEFileAccess.
    stop = false;
    EXPECT_EQ(files.list(dir.path(), entries), 0);
    EXPECT_EQ(entries.size(), 6u);
}

TEST(LEFileAccess, LocalFiles)
{
    TempDir dir;
    dir.write("a.txt", "local bytes");
    std::filesystem::create_directory(dir.file("sub"));
    // The link to a directory must be listed as a non-directory, so the listing does not follow
    // links.
    std::filesystem::create_directory_symlink(dir.file("sub"), dir.file("link"));
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    // No connection, so only local paths can be reached.
    LEFileAccess files(nullptr);

    LEFileAccess::Info info;
    ASSERT_EQ(files.stat(dir.file("a.txt"), info), 0);
    EXPECT_FALSE(info.directory);
    EXPECT_EQ(info.size, 11u);
    EXPECT_EQ(files.stat(dir.file("none"), info), ENOENT);

    std::unique_ptr<LEFileAccess::Reader> reader;
    ASSERT_EQ(files.open(dir.file("a.txt"), reader), 0);
    EXPECT_EQ(reader->size(), 11u);
    EXPECT_EQ(readAll(*reader), "local bytes");
    // open fails with EISDIR on a directory.
    EXPECT_EQ(files.open(dir.file("sub"), reader), EISDIR);
    // A pipe without a writer would block the read for ever.
    EXPECT_EQ(files.open(dir.file("pipe"), reader), EINVAL);

    std::vector<LEFileAccess::Entry> entries;
    ASSERT_EQ(files.list(dir.path(), entries), 0);
    EXPECT_EQ(names(entries, true), std::vector<std::string>{"sub"});
    // The link and the pipe both count as files here, next to a.txt.
    EXPECT_EQ(names(entries, false), (std::vector<std::string>{"a.txt", "link", "pipe"}));

    LEFileAccess::Space space;
    ASSERT_EQ(files.space(dir.path(), space), 0);
    EXPECT_GT(space.total, 0u);
    EXPECT_LE(space.free, space.total);

    // A share path without a connection reaches nothing.
    EXPECT_EQ(files.stat("\\\\srv\\share\\a.txt", info), ENOTCONN);
}

// One server for the share tests of this file.
class OfAShare : public ::testing::Test
{
protected:
    // One server is shared by every test of the suite. It is deleted and nulled once the last test
    // has run.
    static void SetUpTestSuite() { server = new SambaServer; }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        // Each test is skipped, with the server's reason, when it could not start.
        if (!server->ready())
            GTEST_SKIP() << server->why();
        // Points share connections at the test server's port. TearDown sets it back to 0, so later
        // tests are not affected.
        LCRemoteResource::set_port(server->port());
    }
    void TearDown() override { LCRemoteResource::set_port(0); }

    static SambaServer* server;
};

SambaServer* OfAShare::server = nullptr;

TEST_F(OfAShare, FilesOfAShare)
{
    server->write("one.txt", "shared bytes");
    std::filesystem::create_directory(server->file("folder"));
    server->write("folder/two.txt", "2");
    // The host is given with leading backslashes here; the threaded test below passes a bare host.
    LCRemoteResource remote("\\\\127.0.0.1\\", SambaServer::kUser, SambaServer::kPassword, SambaServer::kShare, 5);
    ASSERT_EQ(remote.result(), 0) << remote.error_text();
    LEFileAccess files(&remote);
    const std::string root = std::string("\\\\127.0.0.1\\") + SambaServer::kShare;

    LEFileAccess::Info info;
    ASSERT_EQ(files.stat(root + "\\one.txt", info), 0);
    EXPECT_EQ(info.size, 12u);
    EXPECT_FALSE(info.directory);
    ASSERT_EQ(files.stat(root + "\\folder", info), 0);
    EXPECT_TRUE(info.directory);
    EXPECT_EQ(files.stat(root + "\\none.txt", info), ENOENT);
    // Climbing out of the share with ".." into another share is refused with EACCES, not resolved.
    EXPECT_EQ(files.stat(root + "\\..\\" + SambaServer::kPublicShare + "\\one.txt", info), EACCES);

    std::unique_ptr<LEFileAccess::Reader> reader;
    // ".." inside the share resolves, so this opens one.txt.
    ASSERT_EQ(files.open(root + "\\folder\\..\\one.txt", reader), 0);
    EXPECT_EQ(reader->size(), 12u);
    EXPECT_EQ(readAll(*reader), "shared bytes");
    // Closes the first reader before the next open.
    reader.reset();
    EXPECT_EQ(files.open(root + "\\folder", reader), EISDIR);

    std::vector<LEFileAccess::Entry> entries;
    ASSERT_EQ(files.list(root, entries), 0);
    EXPECT_EQ(names(entries, true), std::vector<std::string>{"folder"});
    EXPECT_EQ(names(entries, false), std::vector<std::string>{"one.txt"});
    // Reused vectors and missing folders: listing a missing folder returns ENOENT.
    EXPECT_EQ(files.list(root + "\\nothing", entries), ENOENT);

    LEFileAccess::Space space;
    ASSERT_EQ(files.space(root, space), 0);
    EXPECT_GT(space.total, 0u);
    EXPECT_LE(space.free, space.total);
}

// Checks on several threads, each with its own connection, as parallel
// probes make them.
TEST_F(OfAShare, SharesOnSeveralThreadsAtOnce)
{
    // 200000 bytes read in 65536-byte blocks take four reads: three full ones and 3392 bytes.
    const std::string bytes(200000, 'p');
    server->write("shared.bin", bytes);
    const std::string path = std::string("\\\\127.0.0.1\\") + SambaServer::kShare + "\\shared.bin";
    std::vector<std::string> read(4);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < read.size(); ++i) {
        // Each thread writes only its own slot of read, so the threads share no written state.
        threads.emplace_back([&, i] {
            for (int round = 0; round < 2; ++round) {
                // A new connection for each of two rounds tests connecting and closing while the
                // other threads read.
                LCRemoteResource remote("127.0.0.1", SambaServer::kUser, SambaServer::kPassword, SambaServer::kShare, 5);
                LEFileAccess files(&remote);
                std::unique_ptr<LEFileAccess::Reader> reader;
                // If connecting or opening fails, the slot stays empty and the check below fails.
                if (remote.result() == 0 && files.open(path, reader) == 0)
                    read[i] = readAll(*reader, 65536);
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (const std::string& r : read)
        EXPECT_TRUE(r == bytes);
}

} // namespace
