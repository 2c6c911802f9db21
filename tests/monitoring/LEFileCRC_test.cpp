/*
 * Tests the file CRC32 check through ProbeBench. Each result is compared with Python's zlib.crc32
 * of the same file. The checks cover parsing of hexadecimal values, the equal and not_equal
 * comparisons, and the change mode, which records the first checksum in the crc32 parameter. They
 * also cover files that cannot be read and a file on an SMB share. A subclass changes the
 * monitor's parameters while a file is being read, to check that a checksum is recorded only for
 * the path that was read.
 */
#include "monitoring/LCRemoteResource.h"
#include "monitoring/LEFileCRC.h"
#include "support/ProbeBench.h"
#include "RunCommand.h"
#include "SambaServer.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Python's zlib.crc32 of a file, as upper-case hexadecimal without leading
// zeros: the form the probe shows and records.
std::string pythonCrc(const std::string& path)
{
    const CommandResult r = runCommand("/usr/bin/python3 -c \"import sys, zlib; "
                                       "print('%X' % zlib.crc32(open(sys.argv[1], 'rb').read()))\" "
                                       + shellQuote(path));
    EXPECT_EQ(r.status, 0);
    std::string out = r.output;
    // Trailing line ends from print are stripped, so the text can be compared with the probe's
    // status.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

std::string randomBytes(std::size_t size, unsigned seed)
{
    // A fixed seed gives the same bytes on every run; each draw keeps only its low byte.
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xFF);
    return bytes;
}

TEST(LEFileCRC, ParseHex)
{
    struct Case { const char* text; std::uint32_t value; };
    const Case cases[] = {
        {"7426DA8B", 0x7426DA8Bu}, {"7426da8b", 0x7426DA8Bu}, {"", 0}, {"0x10", 0}, {"12 34", 0},
        {"F", 0xF}, {"123456789", 0x23456789u}, {"G", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LEFileCRC::parse_hex(c.text), c.value);
    }
}

TEST(LEFileCRC, TheChecksumIsZlibs)
{
    TempDir dir;
    dir.write("empty", "");
    dir.write("digits", "123456789");
    // 3 MB plus 17 bytes, so the data ends partway into a block.
    dir.write("random", randomBytes(3 * 1048576 + 17, 7));  // across block ends
    ProbeBench bench;
    for (const char* name : {"empty", "digits", "random"}) {
        SCOPED_TRACE(name);
        const std::string expected = pythonCrc(dir.file(name));
        LNMonitor* m = bench.monitor(MonitorFileCrc, {{"name", dir.file(name)}, {"what", "equal"}, {"value", expected}});
        const LNMonitor::Result r = bench.run(m);
        EXPECT_EQ(r.statusText, "CRC32 of file is " + expected + ".");
        EXPECT_EQ(r.color, ColorGreen);
    }
}

TEST(LEFileCRC, ChangeRecordsThenWatches)
{
    TempDir dir;
    dir.write("watched", "first contents");
    const std::string first = pythonCrc(dir.file("watched"));
    ProbeBench bench;
    // In change mode with an empty crc32, the first run records the checksum and is red. It stays
    // red while the file matches the recording.
    LNMonitor* m = bench.monitor(MonitorFileCrc, {{"name", dir.file("watched")}, {"what", "change"}, {"crc32", ""}});
    EXPECT_EQ(bench.run(m).color, ColorRed);
    EXPECT_EQ(m->getParam("crc32"), first);
    EXPECT_EQ(bench.run(m).color, ColorRed);

    dir.write("watched", "second contents");
    // A different file turns green. The recording is not replaced, so writing the first contents
    // back turns the check red again.
    EXPECT_EQ(bench.run(m).color, ColorGreen);
    EXPECT_EQ(bench.run(m).color, ColorGreen);
    EXPECT_EQ(m->getParam("crc32"), first);

    dir.write("watched", "first contents");
    EXPECT_EQ(bench.run(m).color, ColorRed);
}

namespace {

// The dialog gives the monitor another path, and clears the recording,
// while the old file is being read.
class PathChangesDuringTheRead : public LEFileCRC
{
public:
    PathChangesDuringTheRead(const LEEngineContext& context, LEReactorHandler* handler, std::string other)
        : LEFileCRC(context, handler), other_(std::move(other))
    {
    }

protected:
    // Calls the real checksum first, then changes the path and clears the recording. A check that
    // records afterwards would otherwise store the old file's checksum under the new path.
    std::uint32_t checksum(const std::string& path) override
    {
        const std::uint32_t crc = LEFileCRC::checksum(path);
        monitor()->setParam("name", other_);
        monitor()->setParam("crc32", "");
        return crc;
    }

private:
    std::string other_;
};

} // namespace

TEST(LEFileCRC, ChecksumIsRecordedOnlyForThePathThatWasChecked)
{
    TempDir dir;
    dir.write("old", "old contents");
    dir.write("new", "new contents");
    ProbeBench bench;
    LNMonitor* m = bench.monitor(MonitorFileCrc, {{"name", dir.file("old")}, {"what", "change"}, {"crc32", ""}});
    PathChangesDuringTheRead probe(bench.context, bench.handler.get(), dir.file("new"));
    bench.run(probe, m);
    // The path changed during the read, so nothing is recorded.
    EXPECT_EQ(m->getParam("crc32"), "");
    // The next check records the new file's checksum, and the file has not
    // changed since.
    EXPECT_EQ(bench.run(m).color, ColorRed);
    EXPECT_EQ(m->getParam("crc32"), pythonCrc(dir.file("new")));
    EXPECT_EQ(bench.run(m).color, ColorRed);
}

TEST(LEFileCRC, EqualAndNotEqual)
{
    TempDir dir;
    dir.write("f", "123456789");  // CBF43926
    dir.write("empty", "");
    struct Case { const char* file; const char* what; const char* value; int color; };
    const Case cases[] = {
        {"f", "equal", "cbf43926", ColorGreen}, {"f", "equal", "CBF43927", ColorRed},
        {"f", "not_equal", "CBF43926", ColorRed}, {"f", "", "1", ColorGreen},
        // A value that is no checksum was read as 0 and compared with that:
        // the check cannot run with it.
        {"empty", "equal", "", ColorBlack}, {"f", "equal", "0xCBF43926", ColorBlack},
    };
    ProbeBench bench;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.what + " " + c.value);
        LNMonitor* m = bench.monitor(MonitorFileCrc, {{"name", dir.file(c.file)}, {"what", c.what}, {"value", c.value}});
        EXPECT_EQ(bench.run(m).color, c.color);
    }
}

TEST(LEFileCRC, FilesThatCannotBeRead)
{
    ProbeBench bench;
    LNMonitor* missing = bench.monitor(MonitorFileCrc, {{"name", "/nowhere/file"}, {"what", "change"}});
    const LNMonitor::Result r = bench.run(missing);
    EXPECT_EQ(r.color, ColorBlack);
    EXPECT_EQ(r.statusText, "Can not calculate CRC32 of file.");
    // Nothing is recorded when the file cannot be opened.
    EXPECT_EQ(missing->getParam("crc32"), "");

    // It opens, but reading it fails: the checksum of nothing would pass for
    // a change.
    LNMonitor* unreadable = bench.monitor(MonitorFileCrc, {{"name", "/proc/self/mem"}, {"what", "change"}});
    const LNMonitor::Result u = bench.run(unreadable);
    EXPECT_EQ(u.color, ColorBlack);
    // The status is the system's text for EIO, not the probe's own message.
    EXPECT_EQ(u.statusText, "Input/output error");
    EXPECT_EQ(unreadable->getParam("crc32"), "");
}

TEST(LEFileCRC, ThroughAShare)
{
    SambaServer server;
    if (!server.ready())
        GTEST_SKIP() << server.why();
    LCRemoteResource::set_port(server.port());
    server.write("big.bin", randomBytes(3 * 1048576, 11));
    const std::string expected = pythonCrc(server.file("big.bin"));
    ProbeBench bench;
    // The name is relative to the share; user and x_passwd give the credentials for the
    // connection.
    LNMonitor* m = bench.monitor(MonitorFileCrc, {{"name", std::string(SambaServer::kShare) + "\\big.bin"},
                                                  {"what", "equal"}, {"value", expected},
                                                  {"user", SambaServer::kUser}, {"x_passwd", SambaServer::kPassword}});
    const LNMonitor::Result r = bench.run(m);
    // The port is set back to 0 before the checks.
    LCRemoteResource::set_port(0);
    EXPECT_EQ(r.statusText, "CRC32 of file is " + expected + ".");
    EXPECT_EQ(r.color, ColorGreen);
}

} // namespace
