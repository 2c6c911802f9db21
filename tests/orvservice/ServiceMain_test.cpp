// "orvservice -run <orv>" as systemd runs it: a datagram socket of the test
// plays systemd's notification socket, SIGTERM is systemd's stop. The real
// orv runs offscreen on a loopback project; a fake orv plays the ways orv can
// fail to go.
#include "ChildProcess.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>
#include <arpa/inet.h>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The socket systemd would give as NOTIFY_SOCKET; collects what arrives.
class NotifySocket
{
public:
    explicit NotifySocket(const std::string& path) : path_(path)
    {
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~NotifySocket() { ::close(fd_); }
    bool bound() const { return bound_; }
    const std::string& path() const { return path_; }

    // Waits for a datagram holding the line; what came meanwhile is kept.
    bool waitFor(const std::string& line, std::chrono::milliseconds limit = 30s)
    {
        const auto deadline = Clock::now() + limit;
        while (!received(line)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd p {fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(std::max<long long>(left.count(), 0))) <= 0)
                return false;
            char buffer[4096];
            const ssize_t got = ::recv(fd_, buffer, sizeof(buffer), 0);
            if (got > 0)
                messages_.emplace_back(buffer, static_cast<std::size_t>(got));
        }
        return true;
    }
    bool received(const std::string& line) const
    {
        for (const auto& m : messages_) {
            std::istringstream lines(m);
            for (std::string l; std::getline(lines, l);)
                if (l == line)
                    return true;
        }
        return false;
    }

private:
    std::string path_;
    int fd_ = -1;
    bool bound_ = false;
    std::vector<std::string> messages_;
};

struct Service : ::testing::Test
{
    Service() { ::chmod(runtime.path().c_str(), 0700); }

    std::vector<std::string> environment(const std::vector<std::string>& more = {}) const
    {
        std::vector<std::string> env = {"NOTIFY_SOCKET=" + notify.path(), "XDG_RUNTIME_DIR=" + runtime.path(),
                                        "XDG_CONFIG_HOME=" + home.path(), "HOME=" + home.path(),
                                        "PATH=/usr/bin:/bin", "FAKE_ORV_RECORD=" + record()};
        env.insert(env.end(), more.begin(), more.end());
        return env;
    }
    std::unique_ptr<ChildProcess> start(const std::string& orv, const std::vector<std::string>& more = {})
    {
        return std::make_unique<ChildProcess>(std::vector<std::string> {ORVSERVICE_PROGRAM, "-run", orv},
                                              environment(more), folder.file("stderr"));
    }
    std::string record() const { return folder.file("record"); }
    std::string recorded() const { return fs::exists(record()) ? folder.read("record") : ""; }
    std::string said() const { return folder.read("stderr"); }

    TempDir folder;
    TempDir runtime;
    TempDir home;
    NotifySocket notify {folder.file("notify")};
};

// The ways a stop of orv can go, by what the fake orv does with it.
TEST_F(Service, AStopClosesOrvThroughItsWindowOrTermAndKillsOneThatStays)
{
    struct Case
    {
        const char* mode;
        int code;
        const char* recordHas;  // what reached the fake
        const char* says;       // a part of orvservice's standard error; "" for silence
    };
    const Case kCases[] = {
        {"close", 0, "close\n", ""},
        {"term", 0, "term\n", ""},
        {"stubborn", 1, "close\n", "did not end within 300 ms of the close request and was killed"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.mode);
        fs::remove(record());
        auto service = start(FAKE_ORV_PROGRAM, {std::string("FAKE_ORV_MODE=") + c.mode,
                                                "ORV_SERVICE_CLOSE_WAIT_MS=300", "ORV_SERVICE_KILL_WAIT_MS=5000"});
        ASSERT_TRUE(notify.waitFor("READY=1"));
        ASSERT_TRUE(waitUntil([&] { return recorded().find("notify") != std::string::npos; }));
        if (std::string(c.mode) != "term") {
            ASSERT_TRUE(waitUntil([&] { return fs::exists(runtime.file("TFrmMainORV")); }));
        }
        const std::vector<pid_t> orv = childrenOf(service->pid());
        ASSERT_EQ(orv.size(), 1u);

        ASSERT_EQ(::kill(service->pid(), SIGTERM), 0);
        ASSERT_TRUE(service->wait(30s));
        EXPECT_EQ(service->code(), c.code) << said();
        EXPECT_TRUE(notify.waitFor("STOPPING=1", 0ms));
        EXPECT_NE(recorded().find(c.recordHas), std::string::npos) << recorded();
        EXPECT_EQ(recorded().find(std::string(c.recordHas) == "close\n" ? "term" : "close"), std::string::npos)
            << "the close request comes first, SIGTERM only when no window takes it";
        EXPECT_EQ(recorded().rfind("args -service\nnotify unset\n", 0), 0u) << recorded();
        if (*c.says)
            EXPECT_NE(said().find(c.says), std::string::npos) << said();
        else
            EXPECT_EQ(said(), "");
        EXPECT_NE(::kill(orv[0], 0), 0) << "orv was left running";
    }
}

// A window that took the connection but never answered held the close
// request for its own 2 s time-out before the close wait began, so orv was
// killed seconds after the stop while the journal said 300 ms.
TEST_F(Service, TheCloseWaitCountsFromTheCloseRequestAndSaysItsRealLength)
{
    auto service = start(FAKE_ORV_PROGRAM, {"FAKE_ORV_MODE=deaf", "ORV_SERVICE_CLOSE_WAIT_MS=300",
                                            "ORV_SERVICE_KILL_WAIT_MS=5000"});
    ASSERT_TRUE(notify.waitFor("READY=1"));
    ASSERT_TRUE(waitUntil([&] { return fs::exists(runtime.file("TFrmMainORV")); }));
    ASSERT_EQ(::kill(service->pid(), SIGTERM), 0);
    ASSERT_TRUE(service->wait(30s));
    EXPECT_EQ(service->code(), 1) << said();
    EXPECT_NE(said().find("did not end within 300 ms of the close request and was killed"), std::string::npos)
        << said();
    // Killed (and so ended) within the close wait of the request, not after
    // the request's own 2 s time-out and the close wait on top.
    const std::string log = recorded();
    const auto at = log.find("request ");
    ASSERT_NE(at, std::string::npos) << log;
    const std::chrono::nanoseconds request(std::stoll(log.substr(at + 8)));
    EXPECT_LT(service->endedAt().time_since_epoch() - request, 2200ms) << log;
}

// A test that failed before stopping the service left its orv running,
// and the orphan kept ctest's output pipe open until the time-out.
TEST_F(Service, ATestThatLetsGoOfTheServiceLeavesNoOrvBehind)
{
    auto service = start(FAKE_ORV_PROGRAM, {"FAKE_ORV_MODE=stubborn"});
    ASSERT_TRUE(notify.waitFor("READY=1"));
    const std::vector<pid_t> orv = childrenOf(service->pid());
    ASSERT_EQ(orv.size(), 1u);
    ProcessWatch orvEnd(orv[0]);
    service.reset();
    const bool orvEnded = orvEnd.wait(30s);
    EXPECT_TRUE(orvEnded) << "orv was left running";
    if (!orvEnded)
        ::kill(orv[0], SIGKILL);
}

// SIGHUP ended orvservice and left orv running on its own.
TEST_F(Service, SighupStopsLikeSigtermAndLeavesNoOrvBehind)
{
    auto service = start(FAKE_ORV_PROGRAM, {"FAKE_ORV_MODE=close"});
    ASSERT_TRUE(notify.waitFor("READY=1"));
    ASSERT_TRUE(waitUntil([&] { return fs::exists(runtime.file("TFrmMainORV")); }));
    const std::vector<pid_t> orv = childrenOf(service->pid());
    ASSERT_EQ(orv.size(), 1u);
    ProcessWatch orvEnd(orv[0]);

    ASSERT_EQ(::kill(service->pid(), SIGHUP), 0);
    ASSERT_TRUE(service->wait(30s));
    EXPECT_EQ(service->code(), 0) << said();
    const bool orvEnded = orvEnd.wait(30s);
    EXPECT_TRUE(orvEnded) << "orv was left running";
    if (!orvEnded)
        ::kill(orv[0], SIGKILL);
    EXPECT_NE(recorded().find("close\n"), std::string::npos) << recorded();
}

TEST_F(Service, OrvEndingByItselfIsReportedAtOnce)
{
    struct Case
    {
        const char* mode;
        int code;
        const char* says;
    };
    const Case kCases[] = {
        {"exit:3", 1, "orv ended with exit code 3"},
        {"exit:0", 0, ""},
        {"signal", 1, "orv ended by signal 9"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.mode);
        fs::remove(record());
        // With the fallback look at orv an hour apart, only the pidfd can
        // tell the service of orv's end within the wait.
        auto service = start(FAKE_ORV_PROGRAM, {std::string("FAKE_ORV_MODE=") + c.mode, "FAKE_ORV_DELAY_MS=300",
                                                "ORV_SERVICE_WATCH_MS=3600000"});
        ASSERT_TRUE(service->wait(30s));
        EXPECT_EQ(service->code(), c.code) << said();
        EXPECT_TRUE(notify.waitFor("READY=1", 0ms));
        if (*c.says)
            EXPECT_NE(said().find(c.says), std::string::npos) << said();
        else
            EXPECT_EQ(said(), "");
    }
}

TEST_F(Service, AnOrvThatCannotStartFailsWithTheSystemsText)
{
    auto service = start(folder.file("no such orv"));
    ASSERT_TRUE(service->wait(30s));
    EXPECT_EQ(service->code(), 1);
    EXPECT_NE(said().find("Cannot start " + folder.file("no such orv") + ": No such file or directory"),
              std::string::npos)
        << said();
    EXPECT_FALSE(notify.waitFor("READY=1", 0ms));
}

// The real orv in a program folder of its own, watching a loopback port.
struct RealOrv : Service, ::testing::WithParamInterface<bool>
{
    RealOrv()
    {
        fs::copy_file(ORV_PROGRAM, program.file("orv"));
        fs::create_directories(program.file("languages"));
        fs::copy_file(std::string(ORV_SOURCE_DIR) + "/programfolder/languages/english.ini", program.file("languages/english.ini"));
        listener_ = boundLoopbackSocket(port);
        ::listen(listener_, 16);
    }
    ~RealOrv() override { ::close(listener_); }

    // A TCP socket bound to a free loopback port, which `port` names.
    static int boundLoopbackSocket(std::string& port)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
        port = std::to_string(ntohs(address.sin_port));
        return fd;
    }

    // The project: a device at 127.0.0.1 with a TCP monitor of `port`
    // checked every second, with the given actions.
    static std::string oneMonitorProject(const std::string& port, const std::string& actions = "")
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<NetProject version=\"3\">"
               "<Group id=\"5\" xpos=\"10\" ypos=\"10\" name=\"Here\" groupType=\"1\">"
               "<Device id=\"6\" xpos=\"10\" ypos=\"10\" cnnCount=\"0\" devType=\"5\" name=\"here\" "
               "autoResolve=\"0\" ipAddress=\"127.0.0.1\">"
               "<Monitor id=\"7\" name=\"port\" type=\"TCP\" interval=\"1\" timeout=\"3\" state=\"1\">"
               "<Probe serverPort=\"" + port + "\"/>" + actions +
               "</Monitor></Device></Group><Connections/></NetProject>\n";
    }

    TempDir program;
    std::string port;

private:
    int listener_ = -1;
};

TEST_P(RealOrv, SigtermClosesOrvThroughItsWindowWhateverMinClose)
{
    program.write("net.xml", oneMonitorProject(port));
    const std::string config = std::string("[general]\nwelcome=0\ncheck_updates=0\nmin_close=") +
                               (GetParam() ? "1" : "0") + "\nlast_opened=" + program.file("net.xml") + "\n";
    program.write("config.ini", config);

    // The fallback look at orv an hour apart: the service learns of orv's
    // end from its pidfd or not within the wait.
    auto service = start(program.file("orv"), {"ORV_SERVICE_WATCH_MS=3600000"});
    ASSERT_TRUE(notify.waitFor("READY=1"));
    ASSERT_TRUE(waitUntil([&] { return fs::exists(runtime.file("TFrmMainORV")); }, 60s)) << said();
    ASSERT_TRUE(waitUntil([&] {
        return fs::exists(program.file("maintain.log")) &&
               program.read("maintain.log").find("Load program options") != std::string::npos;
    }));
    const std::vector<pid_t> orv = childrenOf(service->pid());
    ASSERT_EQ(orv.size(), 1u);
    ProcessWatch orvEnd(orv[0]);

    ASSERT_EQ(::kill(service->pid(), SIGTERM), 0);
    ASSERT_TRUE(orvEnd.wait(60s)) << "orv did not close";
    ASSERT_TRUE(service->wait(30s));
    EXPECT_EQ(service->code(), 0) << said();
    // orv's own lines (Qt's) share the standard error.
    EXPECT_EQ(said().find("orvservice:"), std::string::npos) << said();

    std::string log = program.read("maintain.log");
    while (!log.empty() && log.back() == '\n')
        log.pop_back();
    EXPECT_EQ(log.substr(log.rfind('\n') + 1), "<<") << "orv did not take its close path";
    const std::string rewritten = program.read("config.ini");
    EXPECT_NE(rewritten, config);
    EXPECT_NE(rewritten.find("lstMonitors"), std::string::npos) << rewritten;
    EXPECT_FALSE(fs::exists(runtime.file("TFrmMainORV")));
}

INSTANTIATE_TEST_SUITE_P(MinClose, RealOrv, ::testing::Bool());

// A file-line action whose message is 2 MB, firing at every check of a
// monitor checked each second: its results filled the window's action log,
// and a stop ended with orv killed 25 s after the close request, without
// config.ini written or "Finish program" in maintain.log. The stop now ends
// orv within the service's wait, through its own close path.
TEST_F(RealOrv, AStopWhileActionsOfTwoMegabytesFireEndsOrvWithinTheWait)
{
    const std::string message(2 * 1024 * 1024, 'm');
    const std::string lines = program.file("lines.txt");
    // A loopback port nobody listens on: each check ends red at once, and
    // the action fires every second.
    std::string closedPort;
    ::close(boundLoopbackSocket(closedPort));
    program.write("net.xml", oneMonitorProject(closedPort, "<Action enabled=\"true\" type=\"2\" name=\"file line\" "
                                                           "green=\"true\" red=\"true\" black=\"true\" after=\"1\" "
                                                           "repeatedly=\"1\" onstartup=\"1\"><file>" + lines +
                                                           "</file><message>" + message + "</message></Action>"));
    const std::string config =
        "[general]\nwelcome=0\ncheck_updates=0\nlast_opened=" + program.file("net.xml") + "\n";
    program.write("config.ini", config);

    auto service = start(program.file("orv"), {"ORV_SERVICE_WATCH_MS=3600000"});
    ASSERT_TRUE(notify.waitFor("READY=1"));
    const std::vector<pid_t> orv = childrenOf(service->pid());
    ASSERT_EQ(orv.size(), 1u);
    ProcessWatch orvEnd(orv[0]);
    // Fifteen results of 2 MB written, each also in the action log.
    constexpr std::uintmax_t kFired = 15;
    ASSERT_TRUE(waitUntil(
        [&] {
            std::error_code error;
            const std::uintmax_t size = fs::file_size(lines, error);
            return !error && size >= kFired * message.size();
        },
        120s))
        << said();
    ASSERT_TRUE(waitUntil([&] { return fs::exists(runtime.file("TFrmMainORV")); }, 60s)) << said();

    ASSERT_EQ(::kill(service->pid(), SIGTERM), 0);
    ASSERT_TRUE(orvEnd.wait(60s)) << "orv did not end";
    ASSERT_TRUE(service->wait(60s));
    EXPECT_EQ(service->code(), 0) << said();
    EXPECT_EQ(said().find("did not end within"), std::string::npos) << said();
    EXPECT_NE(program.read("maintain.log").find("Finish program"), std::string::npos);
    const std::string rewritten = program.read("config.ini");
    EXPECT_NE(rewritten, config);
    EXPECT_NE(rewritten.find("lstActionLog"), std::string::npos) << rewritten;
}

// With an orv already running on the program folder (its window channel in
// another runtime folder), the service's orv ended at once with 0 and
// nothing written, and the service stopped "successfully".
TEST_F(RealOrv, AnOrvAlreadyRunningOnTheProgramFolderFailsTheService)
{
    program.write("config.ini", "[general]\nwelcome=0\ncheck_updates=0\nload_data=0\n");
    TempDir otherRuntime;
    ::chmod(otherRuntime.path().c_str(), 0700);
    ChildProcess first({program.file("orv"), "-service"},
                       {"XDG_RUNTIME_DIR=" + otherRuntime.path(), "HOME=" + home.path(), "PATH=/usr/bin:/bin"},
                       folder.file("first-stderr"));
    ASSERT_TRUE(waitUntil([&] { return fs::exists(otherRuntime.file("TFrmMainORV")); }, 60s));

    auto service = start(program.file("orv"));
    ASSERT_TRUE(service->wait(60s));
    EXPECT_EQ(service->code(), 1) << said();
    EXPECT_NE(said().find("orv: another orv (process " + std::to_string(first.pid()) + ") runs already for the program folder " +
                          program.path() + "/; this one ends"),
              std::string::npos)
        << said();
    EXPECT_NE(said().find("orvservice: orv ended with exit code 1"), std::string::npos) << said();
    EXPECT_FALSE(fs::exists(runtime.file("TFrmMainORV"))) << "the second orv opened no window channel";

    ASSERT_EQ(::kill(first.pid(), SIGTERM), 0);
    ASSERT_TRUE(first.wait(60s));
    EXPECT_EQ(first.code(), 0);
}

} // namespace
