/*
 * Tests the file existence check through ProbeBench: how "what" and the kind of entry set the
 * colour and text. It also checks that a local path names a file on this computer only when the
 * monitor's device has no address. With an address, the same text is looked up as a share on that
 * host, and the lookup fails.
 */
#include "monitoring/LCRemoteResource.h"
#include "support/ProbeBench.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

TEST(LEFileExistence, WhatDecidesTheColour)
{
    TempDir dir;
    dir.write("present.txt", "x");
    std::filesystem::create_directory(dir.file("folder"));
    struct Case { const char* file; const char* what; int color; const char* text; };
    const Case cases[] = {
        {"present.txt", "exist", ColorGreen, "File exists."},
        {"missing.txt", "exist", ColorRed, "File does not exist."},
        {"missing.txt", "not_exist", ColorGreen, "File does not exist."},
        {"present.txt", "not_exist", ColorRed, "File exists."},
        {"folder", "exist", ColorRed, "File does not exist."},
        {"present.txt", "", ColorRed, "File exists."},
        {"missing.txt", "Exist", ColorRed, "File does not exist."},
    };
    ProbeBench bench;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.what);
        LNMonitor* m = bench.monitor(MonitorFileExists, {{"name", dir.file(c.file)}, {"what", c.what}});
        const LNMonitor::Result r = bench.run(m);
        EXPECT_EQ(r.color, c.color);
        EXPECT_EQ(r.statusText, c.text);
    }
}

TEST(LEFileExistence, ALocalPathNeedsADeviceOfThisComputer)
{
    TempDir dir;
    dir.write("present.txt", "x");
    ProbeBench bench;
    // A device without an address is this computer.
    LNMonitor* local = bench.monitor(MonitorFileExists, {{"name", dir.file("present.txt")}, {"what", "exist"}}, "");
    EXPECT_EQ(bench.run(local).color, ColorGreen);

    // On another computer the same text names a share there (one that no
    // server could have), never a file here.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length), 0);
    ::close(fd);
    LCRemoteResource::set_port(ntohs(a.sin_port));
    // With a device address, the local path is looked up on that host's share service, not on this
    // disk.
    LNMonitor* remote = bench.monitor(MonitorFileExists, {{"name", dir.file("present.txt")}, {"what", "exist"}}, "127.0.0.2");
    const LNMonitor::Result r = bench.run(remote);
    LCRemoteResource::set_port(0);
    // The failed lookup is black, with the network error's text as status.
    EXPECT_EQ(r.color, ColorBlack);
    EXPECT_EQ(r.statusText, "The network name cannot be found.");
}

} // namespace
