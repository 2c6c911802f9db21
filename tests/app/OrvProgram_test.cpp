// The program as the service program runs it: "orv -service" in a program
// folder of its own, without a display, stopped through its local socket or
// by SIGTERM.
#include "platform/AtomicFile.h"
#include "platform/ProgramFolder.h"
#include "support/MainWindowFixture.h"
#include "AccessList.h"
#include "AsUser.h"
#include "FolderRule.h"
#include "JournalListener.h"
#include "ScriptedPeer.h"
#include "TempDir.h"
#include "platform/WindowChannel.h"
#include "qt/UserInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// How long a request waits for the window's answer: a sanitized program on
// a busy machine can take far longer than the service's own wait to come
// round to its socket, and the test means the answer, not its speed.
constexpr int kAnswerWaitMs = 120000;

// How long a wait for another process's event may take before the test
// gives up: a sanitized program on a busy machine starts and ends far
// slower than anyone would wait for it, and only a hang runs past this.
constexpr std::chrono::seconds kPatience(180);

// Polls for a condition of another process, which no clock of ours can move.
bool waitFor(const std::function<bool()>& condition, std::chrono::seconds limit = kPatience)
{
    const auto deadline = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

std::string lastLine(const std::string& text)
{
    std::string trimmed = text;
    while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == '\r'))
        trimmed.pop_back();
    const auto at = trimmed.rfind('\n');
    return at == std::string::npos ? trimmed : trimmed.substr(at + 1);
}

std::size_t count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// A child process with its own environment; killed if the test leaves it.
class Child
{
public:
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& output = "",
          const std::string& errors = "")
    {
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        std::vector<char*> envp;
        for (const auto& e : env)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            if (!output.empty() && std::freopen(output.c_str(), "w", stdout) == nullptr)
                ::_exit(126);
            if (!errors.empty() && std::freopen(errors.c_str(), "w", stderr) == nullptr)
                ::_exit(126);
            ::execve(args[0], args.data(), envp.data());
            ::_exit(127);
        }
    }
    ~Child()
    {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    // True once the child has ended; its exit code in `code`.
    bool wait(std::chrono::seconds limit, int& code)
    {
        const bool ended = waitFor(
            [&] {
                int status = 0;
                if (::waitpid(pid_, &status, WNOHANG) != pid_)
                    return false;
                status_ = status;
                return true;
            },
            limit);
        if (!ended)
            return false;
        exited_ = true;
        code = WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
        return true;
    }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = 0;
};

struct Program : ::testing::Test
{
    Program()
    {
        ::chmod(runtime.path().c_str(), 0700);
        const fs::path built = fs::path(platform::programFolder()) / ".." / ".." / "orv" / "orv";
        fs::copy_file(built, folder.file("orv"));
        fs::create_directories(folder.file("languages"));
        fs::copy_file(std::string(ORV_SOURCE_DIR) + "/programfolder/languages/english.ini", folder.file("languages/english.ini"));
        // This process asks the program's socket too.
        ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    }
    ~Program() override { ::unsetenv("XDG_RUNTIME_DIR"); }

    // No display at all, as under the service.
    std::vector<std::string> environment(bool withDisplay = false) const
    {
        std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + runtime.path(), "XDG_CONFIG_HOME=" + config.path(),
                                        "HOME=" + config.path(), "PATH=/usr/bin:/bin"};
        if (withDisplay)
            env.push_back("QT_QPA_PLATFORM=offscreen");
        // The addresses where nothing listens, as this test has them: what
        // orv says to the journal or a bus reaches no one's machine.
        for (const char* name : {"ORV_JOURNAL_SOCKET", "ORV_SYSLOG_SOCKET", "DBUS_SYSTEM_BUS_ADDRESS", "DBUS_SESSION_BUS_ADDRESS"})
            if (const char* value = std::getenv(name))
                env.push_back(std::string(name) + "=" + value);
        return env;
    }

    TempDir folder;
    TempDir runtime;
    TempDir config;
};

TEST_F(Program, UnderTheServiceItLogsGreenThenRedAndClosesOnRequest)
{
    // The monitored service: Python's HTTP server on a free loopback port,
    // telling us of each connection, so we know a check has completed once
    // the next one comes.
    const std::string server = folder.file("server.py");
    folder.write("server.py",
                 "import http.server, sys\n"
                 "class Handler(http.server.SimpleHTTPRequestHandler):\n"
                 "    def setup(self):\n"
                 "        super().setup()\n"
                 "        print('connection', flush=True)\n"
                 "    def log_message(self, *args):\n"
                 "        pass\n"
                 "httpd = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)\n"
                 "print(httpd.server_address[1], flush=True)\n"
                 "httpd.serve_forever()\n");
    const std::string serverOut = folder.file("server.out");
    auto http = std::make_unique<Child>(std::vector<std::string>{"/usr/bin/python3", server},
                                        std::vector<std::string>{"PATH=/usr/bin:/bin"}, serverOut);
    std::string port;
    ASSERT_TRUE(waitFor([&] {
        const std::string out = fs::exists(serverOut) ? folder.read("server.out") : "";
        if (out.find('\n') == std::string::npos)
            return false;
        port = out.substr(0, out.find('\n'));
        return true;
    }));

    folder.write("net.xml",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<NetProject version=\"3\">"
                 "<Group id=\"5\" xpos=\"10\" ypos=\"10\" name=\"Here\" groupType=\"1\">"
                 "<Device id=\"6\" xpos=\"10\" ypos=\"10\" cnnCount=\"0\" devType=\"5\" name=\"web server\" "
                 "autoResolve=\"0\" ipAddress=\"127.0.0.1\">"
                 "<Monitor id=\"7\" name=\"http port\" type=\"TCP\" interval=\"1\" timeout=\"3\" state=\"1\">"
                 "<Probe serverPort=\"" + port + "\"/></Monitor></Device></Group><Connections/></NetProject>\n");
    // A limit of 2 writes the log file when the second record arrives, so
    // the test can see that the red one is in before it asks to close.
    const std::string config = "[general]\nwelcome=1\ncheck_updates=0\nmin_close=1\nlast_opened=" +
                               folder.file("net.xml") + "\n[logging]\ntype=single\nfile=" +
                               folder.file("monitor.log") + "\nlimit=2\n";
    folder.write("config.ini", config);

    Child orv({folder.file("orv"), "-service"}, environment());
    ASSERT_TRUE(waitFor([&] { return count(folder.read("server.out"), "connection") >= 2; }))
        << "no check reached the server";
    http.reset();  // the server stops
    ASSERT_TRUE(waitFor([&] {
        return fs::exists(folder.file("monitor.log")) &&
               folder.read("monitor.log").find("Can not connect to port") != std::string::npos;
    })) << "no red result";

    ASSERT_TRUE(platform::sendWindowRequest("TFrmMainORV", "close", kAnswerWaitMs));
    int code = -1;
    ASSERT_TRUE(orv.wait(kPatience, code)) << "min_close kept it running";
    EXPECT_EQ(code, 0);

    // The first record is the green one and the last the red one.
    const std::string log = folder.read("monitor.log");
    const std::string first = log.substr(0, log.find('\n'));
    EXPECT_NE(first.find("http port [127.0.0.1:" + port + "]: Success."), std::string::npos) << log;
    EXPECT_NE(lastLine(log).find("http port [127.0.0.1:" + port + "]: Can not connect to port"), std::string::npos)
        << log;
    EXPECT_EQ(lastLine(folder.read("maintain.log")), "<<");
    const std::string rewritten = folder.read("config.ini");
    EXPECT_NE(rewritten, config);
    EXPECT_NE(rewritten.find("lstMonitors12="), std::string::npos);
    EXPECT_NE(rewritten.find("file=" + folder.file("monitor.log")), std::string::npos);
    EXPECT_FALSE(fs::exists(runtime.file("TFrmMainORV")));  // the socket went with the window
}

// An older project whose clear FTP password is longer than the scrambler
// can store opened half done, and the exception of the start reached the
// program's end: under the service orv ended at every start with exit code
// 0. The file is refused before anything is built, naming the value and
// its monitor where the service's failures go, and orv runs on to close
// on request.
TEST_F(Program, UnderTheServiceAProjectWithAnUnstorablePasswordIsRefusedAndOrvRunsOn)
{
    folder.write("net.xml",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<NetProject version=\"2\">"
                 "<Group id=\"5\" xpos=\"10\" ypos=\"10\" name=\"Here\" groupType=\"1\">"
                 "<Device id=\"6\" xpos=\"10\" ypos=\"10\" devType=\"5\" name=\"files\" ipAddress=\"127.0.0.1\">"
                 "<Monitor id=\"7\" name=\"ftp\" type=\"FTP\" interval=\"60\" timeout=\"3\" state=\"0\">"
                 "<Probe serverPort=\"21\" usrName=\"anna\" usrPassword=\"" + std::string(507, 'p') +
                 "\"/></Monitor></Device></Group><Connections/></NetProject>\n");
    folder.write("config.ini", "[general]\nwelcome=1\ncheck_updates=0\nlast_opened=" + folder.file("net.xml") + "\n");
    const std::string errors = folder.file("orv.err");
    Child orv({folder.file("orv"), "-service"}, environment(), "", errors);
    const std::string says = "\"usrPassword\" of <Monitor> \"ftp\" holds more than 506 bytes";
    ASSERT_TRUE(waitFor([&] { return fs::exists(errors) && folder.read("orv.err").find(says) != std::string::npos; }))
        << (fs::exists(errors) ? folder.read("orv.err") : std::string("no standard error"));
    ASSERT_TRUE(waitFor([&] { return fs::exists(runtime.file("TFrmMainORV")); })) << "orv did not run on";
    EXPECT_NE(folder.read("maintain.log").find(says), std::string::npos);

    ASSERT_TRUE(platform::sendWindowRequest("TFrmMainORV", "close", kAnswerWaitMs));
    int code = -1;
    ASSERT_TRUE(orv.wait(kPatience, code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(folder.read("orv.err").find("the program failed"), std::string::npos);
}

// The start-up switch the project benchmark waits on: one line once every
// monitor of the project has a result, and none without the switch.
TEST_F(Program, EveryMonitorCheckedIsSaidOnceOnlyWhenAsked)
{
    // A loopback port nobody listens on: each check ends red at once.
    const std::string port = std::to_string(ScriptedPeer::closedPort());
    std::string monitors;
    for (int id = 7; id <= 9; ++id)
        monitors += "<Monitor id=\"" + std::to_string(id) + "\" name=\"port " + std::to_string(id) +
                    "\" type=\"TCP\" interval=\"1\" timeout=\"3\" state=\"1\"><Probe serverPort=\"" + port +
                    "\"/></Monitor>";
    folder.write("net.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<NetProject version=\"3\">"
                            "<Group id=\"5\" xpos=\"10\" ypos=\"10\" name=\"Here\" groupType=\"1\">"
                            "<Device id=\"6\" xpos=\"10\" ypos=\"10\" cnnCount=\"0\" devType=\"5\" name=\"host\" "
                            "autoResolve=\"0\" ipAddress=\"127.0.0.1\">" +
                                monitors + "</Device></Group><Connections/></NetProject>\n");
    folder.write("config.ini", "[general]\nwelcome=0\ncheck_updates=0\nlast_opened=" + folder.file("net.xml") +
                                   "\n[logging]\ntype=single\nfile=" + folder.file("monitor.log") + "\nlimit=1\n");

    struct Case
    {
        const char* name;
        bool asked;
        std::size_t lines;
    };
    const Case cases[] = {{"asked", true, 1}, {"not asked", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(folder.file("monitor.log"));
        std::vector<std::string> env = environment();
        if (c.asked)
            env.push_back("ORV_REPORT_ALL_CHECKED=1");
        const std::string errors = folder.file("errors.txt");
        Child orv({folder.file("orv"), "-service"}, env, "", errors);
        // A limit of 1 writes each record as it comes: all three are in the
        // file once every monitor has a result.
        ASSERT_TRUE(waitFor([&] {
            return fs::exists(folder.file("monitor.log")) && count(folder.read("monitor.log"), "Can not connect") >= 3 &&
                   (!c.asked || folder.read("errors.txt").find("all_checked") != std::string::npos);
        })) << "no results";
        ASSERT_EQ(::kill(orv.pid(), SIGTERM), 0);
        int code = -1;
        ASSERT_TRUE(orv.wait(kPatience, code));
        EXPECT_EQ(code, 0);
        EXPECT_EQ(count(folder.read("monitor.log"), "Can not connect"), 3u) << folder.read("monitor.log");
        EXPECT_EQ(count(folder.read("errors.txt"), "all_checked monitors=3\n"), c.lines) << folder.read("errors.txt");
        EXPECT_EQ(count(folder.read("errors.txt"), "all_checked"), c.lines);
    }
}

// A SIGTERM that came while the start's "Project parsing failed" box waited
// for its answer was lost: after the box the window opened and ran on. Now
// the box is answered, and the program ends as on any SIGTERM: the maintain
// log closed, the options written.
TEST_F(Program, ASigtermWhileTheStartsBoxIsUpEndsTheProgram)
{
    folder.write("refused.xml", "<NetProject><Group id=\"5\" name=\"a\x0B" "b\"/><Connections/></NetProject>");
    folder.write("config.ini", "[general]\nwelcome=0\ncheck_updates=0\nload_data=1\nlast_opened=" +
                                   folder.file("refused.xml") + "\n");
    Child orv({folder.file("orv")}, environment(true), "", config.file("errors"));
    // The box comes as the options are applied, after this line; a SIGTERM
    // that comes before it waits in the program until it shows.
    ASSERT_TRUE(waitFor([&] {
        return folder.read("maintain.log").find("Init network project: tree and map") != std::string::npos;
    }));
    ASSERT_EQ(::kill(orv.pid(), SIGTERM), 0);
    int code = -1;
    ASSERT_TRUE(orv.wait(kPatience, code)) << "the request was lost";
    EXPECT_EQ(code, 0);
    EXPECT_EQ(lastLine(folder.read("maintain.log")), "<<");
    EXPECT_NE(folder.read("config.ini").find("splPanels="), std::string::npos) << folder.read("config.ini");
}

// A desktop start beside the service asked the service's offscreen window
// to show and ended with 0 without a word; the service's start wrote Qt's
// remarks on its offscreen window and missing tray into the journal.
TEST_F(Program, ADesktopStartBesideTheServiceSaysTheServiceRunsTheFolder)
{
    folder.write("config.ini", "[general]\nwelcome=0\ncheck_updates=0\nload_data=0\nmin_close=1\n");
    const std::string firstErrors = config.file("first-errors");
    Child first({folder.file("orv"), "-service"}, environment(), "", firstErrors);
    ASSERT_TRUE(waitFor([&] { return fs::exists(runtime.file("TFrmMainORV")); }));
    ASSERT_TRUE(waitFor([&] { return folder.read("maintain.log").find("Load program options") != std::string::npos; }));
    // The start's own notes go to the maintain log, not to standard error.
    ASSERT_TRUE(waitFor([&] { return folder.read("maintain.log").find("Open files allowed: ") != std::string::npos; }));
    EXPECT_EQ(config.read("first-errors").find("Open files allowed"), std::string::npos) << config.read("first-errors");

    Child second({folder.file("orv")}, environment(true), "", config.file("second-errors"));
    int code = -1;
    ASSERT_TRUE(second.wait(kPatience, code));
    EXPECT_EQ(code, 1);
    EXPECT_NE(config.read("second-errors").find("orv: the service (process " + std::to_string(first.pid()) +
                                                ") runs the program folder " + folder.path() + "/;"),
              std::string::npos)
        << config.read("second-errors");
    EXPECT_EQ(count(folder.read("maintain.log"), ">>\n"), 1u) << "the second start touched the maintain log";

    ASSERT_EQ(::kill(first.pid(), SIGTERM), 0);
    ASSERT_TRUE(first.wait(kPatience, code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(lastLine(folder.read("maintain.log")), "<<");
    const std::string errors = config.read("first-errors");
    for (const char* noise : {"propagateSizeHints", "systemTrayWindowChanged"})
        EXPECT_EQ(errors.find(noise), std::string::npos) << errors;
    EXPECT_NE(folder.read("maintain.log").find("Qt: "), std::string::npos) << "Qt's remarks are kept";
}

} // namespace

namespace {

// Two orv -service with different runtime folders ran side by side on one
// program folder, both writing one "config.ini" and one set of logs; so
// they did where "orv.lock" could not be made.
TEST_F(Program, ASecondServiceOnTheSameProgramFolderEndsWithOneNamingTheFirst)
{
    for (const bool lockFileMade : {true, false}) {
        SCOPED_TRACE(lockFileMade ? "orv.lock made" : "orv.lock cannot be made");
        fs::remove_all(folder.file("maintain.log"));
        fs::remove_all(folder.file("orv.lock"));
        if (!lockFileMade)
            fs::create_directory(folder.file("orv.lock"));  // not even root makes the file then
        folder.write("config.ini", "[general]\nwelcome=0\ncheck_updates=0\nload_data=0\n");
        Child first({folder.file("orv"), "-service"}, environment());
        ASSERT_TRUE(waitFor([&] { return fs::exists(runtime.file("TFrmMainORV")); }));
        ASSERT_TRUE(waitFor([&] { return folder.read("maintain.log").find("Load program options") != std::string::npos; }));

        TempDir otherRuntime;
        ::chmod(otherRuntime.path().c_str(), 0700);
        std::vector<std::string> env = environment();
        env[0] = "XDG_RUNTIME_DIR=" + otherRuntime.path();
        Child second({folder.file("orv"), "-service"}, env, "", config.file("second-errors"));
        int code = -1;
        ASSERT_TRUE(second.wait(kPatience, code)) << "two services run on one program folder";
        EXPECT_EQ(code, 1);
        // Without the file the kernel's list of locks names the first.
        const std::string who = "orv: another orv (process " + std::to_string(first.pid()) + ")";
        EXPECT_NE(config.read("second-errors").find(who + " runs already for the program folder " + folder.path() + "/"),
                  std::string::npos)
            << config.read("second-errors");
        EXPECT_EQ(count(folder.read("maintain.log"), ">>\n"), 1u) << "the second start touched the maintain log";
        EXPECT_FALSE(fs::exists(otherRuntime.file("TFrmMainORV")));

        ASSERT_EQ(::kill(first.pid(), SIGTERM), 0);
        ASSERT_TRUE(first.wait(kPatience, code));
        EXPECT_EQ(code, 0);
    }
}

} // namespace

namespace {

// Under systemd standard error is the journal: a project that could not be
// loaded reached it twice, once through the journal and once on standard
// error; where "maintain.log" could not be written, Qt's start-up remarks
// went to standard error, so to the journal, as well.
TEST_F(Program, UnderSystemdEachNoticeReachesTheJournalOnceAndQtsRemarksNever)
{
    folder.write("broken.xml", "<html/>\n");
    folder.write("config.ini", "[general]\nwelcome=0\ncheck_updates=0\nload_data=1\nlast_opened=" +
                                   folder.file("broken.xml") + "\n");
    fs::create_directory(folder.file("maintain.log"));  // nothing can be written there
    const std::string errors = config.file("errors");
    config.write("errors", "");
    struct stat st {};
    ASSERT_EQ(::stat(errors.c_str(), &st), 0);
    JournalListener journal;
    std::vector<std::string> env = environment();
    // The journal listener replaces the dead address the environment holds.
    std::erase_if(env, [](const std::string& e) { return e.rfind("ORV_JOURNAL_SOCKET=", 0) == 0; });
    env.push_back("ORV_JOURNAL_SOCKET=" + journal.path());
    env.push_back("JOURNAL_STREAM=" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino));
    Child orv({folder.file("orv"), "-service"}, env, "", errors);
    std::vector<std::string> messages;
    while (auto entry = journal.receive(messages.empty() ? 30000 : 1500))
        messages.push_back((*entry)["MESSAGE"]);
    ASSERT_EQ(::kill(orv.pid(), SIGTERM), 0);
    int code = -1;
    ASSERT_TRUE(orv.wait(kPatience, code));

    std::size_t aboutTheProject = 0;
    for (const std::string& m : messages)
        aboutTheProject += m.find("html") != std::string::npos;
    EXPECT_EQ(aboutTheProject, 1u) << ::testing::PrintToString(messages);
    const std::string said = config.read("errors");
    EXPECT_EQ(said.find("html"), std::string::npos) << said;
    for (const char* noise : {"propagateSizeHints", "systemTrayWindowChanged", "QStandardPaths"})
        EXPECT_EQ(said.find(noise), std::string::npos) << said;
}

} // namespace

namespace {

// The users of these runs; no accounts need to exist.
constexpr uid_t kServiceUid = 4100;
constexpr uid_t kMemberUid = 4101;
constexpr uid_t kReaderUid = 4242;
constexpr gid_t kServiceGid = 4100;
constexpr gid_t kTeamGid = 4343;

struct RunAs
{
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;
    mode_t umask;
};

// A program folder of its own for each setup, holding the program (a hard
// link where the file system allows), its language, a project whose one
// monitor turns red every second, and options that write and archive the
// monitor log at every second record.
struct RunFolder
{
    explicit RunFolder(int style)
    {
        const fs::path built = fs::path(platform::programFolder()) / ".." / ".." / "orv" / "orv";
        std::error_code ec;
        fs::create_hard_link(built, folder.file("orv"), ec);
        if (ec)
            fs::copy_file(built, folder.file("orv"));
        fs::create_directories(folder.file("languages"));
        fs::copy_file(std::string(ORV_SOURCE_DIR) + "/programfolder/languages/english.ini",
                      folder.file("languages/english.ini"));
        if (style == 1)
            fs::copy(std::string(ORV_SOURCE_DIR) + "/programfolder/elements", folder.file("elements"));
        // Four monitors of a closed port: their first results are four
        // records, which write and archive the log at once.
        std::string monitors;
        for (int id = 7; id <= 10; ++id)
            monitors += "<Monitor id=\"" + std::to_string(id) + "\" name=\"closed port " + std::to_string(id) +
                        "\" type=\"TCP\" interval=\"1\" timeout=\"3\" state=\"1\"><Probe serverPort=\"1\"/></Monitor>";
        folder.write("net.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<NetProject version=\"3\">"
                                "<Group id=\"5\" xpos=\"10\" ypos=\"10\" name=\"Here\" groupType=\"1\">"
                                "<Device id=\"6\" xpos=\"10\" ypos=\"10\" cnnCount=\"0\" devType=\"5\" name=\"gone\" "
                                "autoResolve=\"0\" ipAddress=\"127.0.0.1\">" +
                                    monitors + "</Device></Group><Connections/></NetProject>\n");
        folder.write("config.ini", "[general]\nwelcome=0\ncheck_updates=0\nmin_close=1\nlast_opened=" +
                                       folder.file("net.xml") + "\n[logging]\ntype=single\nfile=" + logFile() +
                                       "\nlimit=2\narchive=1\narchive_limit=0\narchive_folder=" + archiveFolder() +
                                       "/\nstyle=" + std::to_string(style) + "\n");
    }
    std::string logFile() const { return folder.file("monitor.log"); }
    std::string archiveFolder() const { return folder.file("archive"); }
    std::size_t archives() const
    {
        std::error_code ec;
        return fs::exists(archiveFolder(), ec) ? static_cast<std::size_t>(std::distance(fs::directory_iterator(archiveFolder()), {})) : 0;
    }
    // Everything the test put there belongs to `uid`:`gid`, but the
    // program (perhaps a link to the built one, which stays as it is).
    void handTo(uid_t uid, gid_t gid, mode_t folderMode) const
    {
        for (const auto& entry : fs::recursive_directory_iterator(folder.path()))
            if (entry.path().filename() != "orv")
                ::lchown(entry.path().c_str(), uid, gid);
        ::chown(folder.path().c_str(), uid, gid);
        ::chmod(folder.path().c_str(), folderMode);
    }

    TempDir folder;
};

// One "orv -service" run as `as` until it has archived `more` more logs,
// then stopped by SIGTERM. Empty when it ran and ended well, else what went
// wrong; what it said on standard error follows "stderr:".
std::string serviceRun(const RunFolder& f, const RunAs& as, const std::vector<std::string>& baseEnv, std::size_t more)
{
    TempDir home;
    ::chown(home.path().c_str(), as.uid, as.gid);
    ::chmod(home.path().c_str(), 0700);
    const std::size_t before = f.archives();
    const std::string result = runAsUser(as.uid, as.gid, as.groups, [&] {
        ::umask(as.umask);
        std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + home.path(), "XDG_CONFIG_HOME=" + home.path(),
                                        "HOME=" + home.path(), "PATH=/usr/bin:/bin"};
        for (const std::string& e : baseEnv)
            if (e.rfind("XDG_", 0) != 0 && e.rfind("HOME=", 0) != 0 && e.rfind("PATH=", 0) != 0)
                env.push_back(e);
        const std::string errors = home.file("errors");
        std::string outcome;
        {
            Child orv({f.folder.file("orv"), "-service"}, env, "", errors);
            if (!waitFor([&] { return f.archives() >= before + more; }))
                outcome = "no archive was made; ";
            std::string holder;
            if (platform::readWholeFile(f.folder.file("orv.lock"), holder) && holder != std::to_string(orv.pid()) + "\n")
                outcome += "orv.lock names " + holder + ", not " + std::to_string(orv.pid()) + "; ";
            ::kill(orv.pid(), SIGTERM);
            int code = -1;
            if (!orv.wait(kPatience, code) || code != 0)
                outcome += "the run did not end well (" + std::to_string(code) + "); ";
        }
        std::string said;
        platform::readWholeFile(errors, said);
        return outcome + "stderr:" + said;
    });
    return result;
}

// A user's desktop run in a process of its own as `as`: the window opens
// the program folder's project through File > Open, and a group added to it
// is saved through File > Save (over the project, where `as` may replace
// it), then File > Save as to "saved-as.xml" and File > Save again. "saved"
// when every step went as a user sees it, else what did not (nothing when
// the child did not get to its end).
std::string windowSave(const RunFolder& f, const RunAs& as, bool replaceProject)
{
    return runAsUser(as.uid, as.gid, as.groups, [&] {
        ::umask(as.umask);
        TempDir home;
        for (const char* name : {"HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
            ::setenv(name, home.path().c_str(), 1);
        std::string wrong;
        {
            MainWindowFixture w;
            TFrmMainORV& window = w.make();
            window.activateWindow();
            if (!QTest::qWaitForWindowActive(&window))
                wrong += "the window never became active; ";
            const auto choose = [&](const char* entry) {
                if (!chooseMenuBarEntry(&window, "File", entry))
                    wrong += std::string("no File > ") + entry + "; ";
                QApplication::processEvents();
            };
            w.prompts.choose(f.folder.file("net.xml"));
            choose("Open...");
            const auto opened = [&] {
                const std::vector<std::string> nodes = w.nodeCaptions();
                return std::find(nodes.begin(), nodes.end(), "Here") != nodes.end();
            };
            if (!QTest::qWaitFor(opened, 30000))
                wrong += "the project did not open; ";
            w.addGroup("Saved through the menu");
            w.rebuild();
            if (replaceProject)
                choose("Save");
            w.prompts.choose(f.folder.file("saved-as.xml"));
            choose("Save as...");
            w.addGroup("Saved again");
            w.rebuild();
            choose("Save");
            for (const auto& said : w.prompts.shown("message"))
                wrong += "said: " + said.text + "; ";
        }
        return wrong.empty() ? std::string("saved") : wrong;
    });
}

// The rule over a run's files (FolderRule.h); an archive is as private as
// the log it holds.
std::vector<std::string> breaches(const std::map<std::string, FileLook>& before,
                                  const std::map<std::string, FileLook>& after, const RunFolder& f, const RunAs& as)
{
    const FileLook log = lookOf(f.logFile());
    return folderRuleBreaches(before, after, {as.uid, as.umask}, [&](const std::string& path) -> const FileLook* {
        return fs::path(path).parent_path() == f.archiveFolder() ? &log : nullptr;
    });
}

} // namespace

namespace {

// Every file the program writes, found by a run in a watched program
// folder, in the setups an administrator makes: a folder with a default
// access list (the old files without one: a save had taken the list, so
// its other user read config.ini's scrambled passwords); a group-shared
// folder where a member's run (umask 002) comes before the service's
// (umask 022: it could then write none of the logs, without a word); a
// restart between an archive and the next save (the log begun anew lost
// its mode, group and list); and root's run in the service user's folder.
TEST_F(Program, EveryFileARunWritesIsAsItsFolderGives)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run as other users";
    const RunAs service{kServiceUid, kServiceGid, {kServiceGid, kTeamGid}, 022};
    const RunAs member{kMemberUid, kTeamGid, {kTeamGid}, 002};
    const RunAs root{0, 0, {}, 022};
    struct Setup
    {
        const char* name;
        int style;
        std::function<bool(RunFolder&)> prepare;  // false: the file system cannot take it
        std::vector<RunAs> runs;
        RunAs saver;  // who then saves the project through the window
    };
    const auto privateLog = [](RunFolder& f) {
        f.folder.write("monitor.log", "");
        return ::chmod(f.logFile().c_str(), 0600) == 0 &&
               setAccessList(f.logFile(), accessListFor(0600, {kReaderUid}, 4)) &&
               ::setxattr(f.logFile().c_str(), "user.orvanta.note", "kept", 4, 0) == 0;
    };
    const Setup setups[] = {
        {"a folder with a default access list, the old files without one", 0,
         [](RunFolder& f) {
             f.handTo(kServiceUid, kServiceGid, 0750);
             if (!setAccessList(f.folder.path(), accessListFor(0750, {kReaderUid}, 6), true))
                 return false;
             f.folder.write("monitor.log", "");
             for (const char* name : {"config.ini", "net.xml", "monitor.log"}) {
                 const std::string path = f.folder.file(name);
                 ::removexattr(path.c_str(), "system.posix_acl_access");
                 ::chown(path.c_str(), kServiceUid, kServiceGid);
                 ::chmod(path.c_str(), 0640);
             }
             return true;
         },
         {service, service}, service},
        {"a group-shared folder, a member's run before the service's", 1,
         [](RunFolder& f) {
             f.handTo(0, kTeamGid, 02775);
             // The service's options, the group's to write: a member's run
             // replaces them as its own, and the service's run after it.
             ::chown(f.folder.file("config.ini").c_str(), kServiceUid, kTeamGid);
             for (const char* name : {"config.ini", "net.xml"})
                 ::chmod(f.folder.file(name).c_str(), 0660);
             return true;
         },
         {member, service}, member},
        {"a restart between an archive and the next save", 0,
         [&](RunFolder& f) {
             f.handTo(kServiceUid, kServiceGid, 0755);
             const bool ok = privateLog(f);
             ::chown(f.logFile().c_str(), kServiceUid, kServiceGid);
             return ok;
         },
         {service, service}, service},
        {"root's run in the service user's folder", 1,
         [](RunFolder& f) {
             f.handTo(kServiceUid, kServiceGid, 0755);
             return true;
         },
         {root, service}, root},
    };
    for (const Setup& setup : setups) {
        SCOPED_TRACE(setup.name);
        RunFolder f(setup.style);
        if (!setup.prepare(f)) {
            ADD_FAILURE() << "the setup cannot be made: " << std::strerror(errno);
            continue;
        }
        std::size_t runs = 0;
        for (const RunAs& as : setup.runs) {
            SCOPED_TRACE("run " + std::to_string(++runs) + " as " + std::to_string(as.uid));
            const std::map<std::string, FileLook> before = walkFolder(f.folder.path());
            const ino_t options = fileStat(f.folder.file("config.ini")).st_ino;
            const bool mayReplaceOptions = mayReplaceUnderFolderRule(lookOf(f.folder.file("config.ini")),
                                                                     lookOf(f.folder.path()), as.uid, as.groups);
            const std::string outcome = serviceRun(f, as, environment(), 2);
            EXPECT_EQ(outcome.substr(0, outcome.find("stderr:")), "") << outcome;
            for (const char* trouble : {"the maintain log", "The log file", "records of the log", "the lock"})
                EXPECT_EQ(outcome.find(trouble), std::string::npos) << "the run could not write its files: " << outcome;
            // Saved in a new file put in the old one's place, where the
            // folder lets this user replace them.
            EXPECT_EQ(fileStat(f.folder.file("config.ini")).st_ino != options, mayReplaceOptions)
                << "the run saved its options";
            const std::map<std::string, FileLook> after = walkFolder(f.folder.path());
            EXPECT_GT(after.size(), before.size()) << "the run made files";
            EXPECT_EQ(breaches(before, after, f, as), std::vector<std::string>{});
        }
        EXPECT_EQ(count(f.folder.read("maintain.log"), ">>\n"), setup.runs.size()) << "every run kept its lines";

        // A user's save through the window's File menu: the project file
        // replaced (where that user may) and one saved as anew join the
        // files watched.
        SCOPED_TRACE("a save through the window as " + std::to_string(setup.saver.uid));
        const std::map<std::string, FileLook> before = walkFolder(f.folder.path());
        const bool mayReplaceProject = mayReplaceUnderFolderRule(lookOf(f.folder.file("net.xml")),
                                                                 lookOf(f.folder.path()), setup.saver.uid,
                                                                 setup.saver.groups);
        EXPECT_EQ(windowSave(f, setup.saver, mayReplaceProject), "saved");
        const std::map<std::string, FileLook> after = walkFolder(f.folder.path());
        EXPECT_EQ(breaches(before, after, f, setup.saver), std::vector<std::string>{});
        EXPECT_NE(f.folder.read("saved-as.xml").find("Saved again"), std::string::npos);
        EXPECT_EQ(f.folder.read("net.xml").find("Saved through the menu") != std::string::npos, mayReplaceProject);
    }
}

// A first run in a program folder that holds only the program makes its
// files anew, config.ini among them (it had picked a mode of its own, the
// owner's alone, where a project file is the group's too as the umask
// lets): each is found by walking the folder, and each is as the umask
// gives, under each umask an administrator sets.
TEST_F(Program, EveryFileAFirstRunMakesIsAsTheUmaskGives)
{
    for (const mode_t mask : {mode_t(022), mode_t(002), mode_t(027)}) {
        SCOPED_TRACE("umask " + std::to_string(mask));
        TempDir program;
        ::chmod(program.path().c_str(), 0755);
        std::error_code ec;
        fs::create_hard_link(folder.file("orv"), program.file("orv"), ec);
        if (ec)
            fs::copy_file(folder.file("orv"), program.file("orv"));
        fs::copy(folder.file("languages"), program.file("languages"), fs::copy_options::recursive);
        const std::map<std::string, FileLook> before = walkFolder(program.path());
        const std::string errors = config.file("first-run.err");
        TempDir channel;
        ::chmod(channel.path().c_str(), 0700);
        std::vector<std::string> env = environment();
        env[0] = "XDG_RUNTIME_DIR=" + channel.path();
        {
            const mode_t was = ::umask(mask);
            Child orv({program.file("orv"), "-service"}, env, "", errors);
            ::umask(was);
            // Running: its window channel open, its options loaded.
            EXPECT_TRUE(waitFor([&] {
                std::string said;
                return fs::exists(channel.file("TFrmMainORV")) &&
                       platform::readWholeFile(program.file("maintain.log"), said) &&
                       said.find("Load program options") != std::string::npos;
            })) << config.read("first-run.err");
            ::kill(orv.pid(), SIGTERM);
            int code = -1;
            ASSERT_TRUE(orv.wait(kPatience, code));
            EXPECT_EQ(code, 0) << config.read("first-run.err");
        }
        const std::map<std::string, FileLook> after = walkFolder(program.path());
        EXPECT_TRUE(after.count(program.file("config.ini"))) << "the run saved its options";
        EXPECT_GT(after.size(), before.size() + 1) << "the run made its files";
        EXPECT_EQ(folderRuleBreaches(before, after, {::geteuid(), mask}), std::vector<std::string>{});
    }
}

// A FIFO at the name of a file the program writes (the log, maintain.log)
// kept orv in open() waiting for a reader, for good: it heeded no SIGTERM,
// and with maintain.log never loaded its project. The names are found by a
// first run in a watched folder, each style of log; in a fresh folder with
// a FIFO at one of them the run says what is there and ends on request,
// the FIFO left as it was.
TEST_F(Program, AFifoAtAnyNameARunWritesIsRefusedAndTheRunEndsOnRequest)
{
    const std::string errors = config.file("orv.err");
    const auto run = [&](const RunFolder& f, const std::function<bool()>& until) {
        Child orv({f.folder.file("orv"), "-service"}, environment(), "", errors);
        const bool came = waitFor(until);
        ::kill(orv.pid(), SIGTERM);
        int code = -1;
        const bool ended = orv.wait(kPatience, code);
        return std::make_pair(came, ended);
    };
    const auto said = [&](const RunFolder& f) {
        std::string text = fs::exists(errors) ? config.read("orv.err") : std::string();
        if (fs::is_regular_file(f.folder.file("maintain.log")))
            text += f.folder.read("maintain.log");
        return text;
    };
    for (const int style : {0, 1}) {
        SCOPED_TRACE("style " + std::to_string(style));
        std::vector<std::string> names;
        {
            RunFolder f(style);
            const std::map<std::string, FileLook> before = walkFolder(f.folder.path());
            ASSERT_TRUE(run(f, [&] { return f.archives() >= 2; }).first) << said(f);
            for (const auto& entry : fs::directory_iterator(f.folder.path()))
                if (!before.count(entry.path().string()))
                    names.push_back(entry.path().filename().string());
        }
        for (const char* written : {"maintain.log", "monitor.log", "archive"})
            EXPECT_NE(std::find(names.begin(), names.end(), written), names.end()) << written << " was not found";
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            RunFolder f(style);
            const std::string fifo = f.folder.file(name);
            ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
            ::unlink(errors.c_str());
            // It says so, naming the file, as it goes on.
            const auto [came, ended] = run(f, [&] { return said(f).find(fifo) != std::string::npos; });
            EXPECT_TRUE(ended) << "the run hangs: " << said(f);
            EXPECT_TRUE(came) << said(f);
            EXPECT_TRUE(S_ISFIFO(fileStat(fifo).st_mode));
        }
    }
}


} // namespace

namespace {

// The service user (sudo without XDG_RUNTIME_DIR), or one user with two
// program folders, started orv from another program folder than the
// service's: the window channel in the one runtime folder was the
// service's, whose offscreen window was asked to show, and the start ended
// with 0 and not a word. It says which process holds the channel, and ends
// with 1.
TEST_F(Program, ADesktopStartOfAnotherProgramFolderBesideTheServiceSaysWhoHoldsTheChannel)
{
    folder.write("config.ini", "[general]\nwelcome=0\ncheck_updates=0\nload_data=0\nmin_close=1\n");
    Child service({folder.file("orv"), "-service"}, environment());
    ASSERT_TRUE(waitFor([&] { return fs::exists(runtime.file("TFrmMainORV")); }));
    ASSERT_TRUE(waitFor([&] { return folder.read("maintain.log").find("Load program options") != std::string::npos; }));

    RunFolder other(0);
    other.folder.write("config.ini", "[general]\nwelcome=0\ncheck_updates=0\nload_data=0\n");
    const std::string errors = config.file("other-errors");
    Child desktop({other.folder.file("orv")}, environment(true), "", errors);
    int code = -1;
    ASSERT_TRUE(desktop.wait(kPatience, code));
    EXPECT_EQ(code, 1);
    EXPECT_NE(config.read("other-errors").find("orv: the service (process " + std::to_string(service.pid()) +
                                               ") of the program folder " + folder.path() +
                                               "/ holds the window channel " + runtime.file("TFrmMainORV") +
                                               " of this user; this one ends"),
              std::string::npos)
        << config.read("other-errors");
    EXPECT_EQ(count(config.read("other-errors"), "holds the window channel"), 1u) << "said once";
    EXPECT_TRUE(fs::exists(runtime.file("TFrmMainORV"))) << "the service's channel stays";

    ASSERT_EQ(::kill(service.pid(), SIGTERM), 0);
    ASSERT_TRUE(service.wait(kPatience, code));
    EXPECT_EQ(code, 0);
}

} // namespace
