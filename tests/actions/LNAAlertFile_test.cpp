/*
 * Runs the file-line action through ActionHost and, in the last test, through the real monitoring
 * engine, then checks what lands in the file and in the action log. Each successful run appends
 * one line: a bracketed date and time, a tab, the expanded message and an LF. A failing run leaves
 * a record with IS_ERROR true and a result that names the file and the step that failed. Runs
 * started together on one file must each leave a whole line.
 */
#include "actions/LNAAlertFile.h"

#include "model/LEMessageSink.h"
#include "monitoring/QplAoProxy.h"
#include "project/LNActionFactory.h"
#include "support/ActionRun.h"
#include "ServerProcess.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
#include <thread>

namespace {

// Group 1 is the text after the tab; regex_match needs the whole line to fit, so any extra or
// missing part fails.
const std::regex kLine(R"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\]\t(.*))");

// Splits on LF only, so a CR stays inside a line; text after the last LF is reported as a failure
// and dropped, and empty text gives no lines.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions that
        // return void.
        EXPECT_NE(end, std::string::npos) << "every line ends in LF";
        if (end == std::string::npos)
            break;
        out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

TEST(LNAAlertFile, CreatesTheFileThenAppendsOneStampedLinePerRun)
{
    ActionHost host;
    TempDir dir;
    const std::string file = dir.file("out-%MONITOR_NAME%.txt");
    // The expected text shows the host's monitor is web01 and red.
    LNAction* a = host.add(ActionAlertFile, "file line", {{"message", "%MONITOR_NAME% is %MONITOR_COLOR%"}, {"file", file}});
    host.run(a);
    host.run(a);
    const auto got = lines(dir.read("out-%MONITOR_NAME%.txt"));  // the name is never expanded
    ASSERT_EQ(got.size(), 2u);
    for (const std::string& line : got) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, kLine)) << line;
        EXPECT_EQ(m[1], "web01 is RED");
    }
    EXPECT_FALSE(a->isError());
    EXPECT_EQ(a->result(), "web01 is RED");
}

TEST(LNAAlertFile, FailuresNameTheFileAndWriteNothing)
{
    ActionHost host;
    TempDir dir;
    struct Case { const char* name; std::string file; std::string error; };
    // The first three fail to open; /dev/full opens but every write to it fails, so its text says
    // write instead of open.
    const Case cases[] = {
        {"missing folder", dir.file("no/such/out.txt"), "Can not open file \"" + dir.file("no/such/out.txt") + "\"."},
        {"empty name", "", "Can not open file \"\"."},
        {"a folder", dir.path(), "Can not open file \"" + dir.path() + "\"."},
        {"full disk", "/dev/full", "Can not write file \"/dev/full\"."},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A name per case, so recordsOf finds only this run's record.
        const std::string name = "failing line " + std::to_string(n++);
        LNAction* a = host.add(ActionAlertFile, name, {{"message", "x"}, {"file", c.file}});
        host.run(a);
        const auto records = recordsOf(name);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].value("IS_ERROR"), "true");
        EXPECT_EQ(records[0].value("RESULT"), c.error);
    }
}

TEST(LNAAlertFile, LinesOfRunsAtTheSameTimeNeverInterleave)
{
    ActionHost host;
    TempDir dir;
    const std::string file = dir.file("shared.txt");
    const std::string longText(3000, 'a');
    std::vector<LNAction*> actions;
    // Each message is a different first letter, 'w' to 'z', then the same 3000 'a's, so dropping
    // that letter must leave longText whichever action wrote the line; a split or mixed line would
    // not.
    for (int i = 0; i < 4; ++i)
        actions.push_back(host.add(ActionAlertFile, "shared " + std::to_string(i),
                                   {{"message", std::string(1, char('w' + i)) + longText}, {"file", file}}));
    // All four are fired before any is waited on, so their runs overlap; 25 rounds of 4 give the
    // 100 lines checked below.
    for (int round = 0; round < 25; ++round) {
        for (LNAction* a : actions)
            a->fire();
        for (LNAction* a : actions)
            a->wait();
    }
    const auto got = lines(dir.read("shared.txt"));
    EXPECT_EQ(got.size(), 100u);
    for (const std::string& line : got) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, kLine));
        const std::string text = m[1];
        EXPECT_EQ(text.substr(1), longText);
    }
}

// No engine messages are needed: the test watches the action log.
struct Quiet : LEMessageSink
{
    using LEMessageSink::post;
    // Discards each message; the using line above keeps the base's other post overloads from being
    // hidden by this one.
    void post(const LEMessage&) override {}
};

// Polls every 10 ms and gives up with false after 30 seconds; it returns true as soon as done
// holds, even on the first call.
bool waitUntil(const std::function<bool()>& done)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

TEST(LNAAlertFileEngine, AnHttpMonitorGoingDownWritesOneLineAndOneRecord)
{
    if (!ServerProcess::haveProgram(ServerProcess::python()))
        GTEST_SKIP() << "python3 is not installed (scripts/install-deps.sh installs it)";
    TempDir dir;
    std::filesystem::create_directories(dir.file("site"));
    // The page holds "up", the text the monitor searches for, so the check passes while the server
    // runs.
    dir.write("site/index.html", "up");
    const std::uint16_t port = ServerProcess::freePort();
    auto server = std::make_unique<ServerProcess>(
        std::vector<std::string>{ServerProcess::python(), "-m", "http.server", "--bind", "127.0.0.1", "--directory", dir.file("site"),
                                 std::to_string(port)},
        std::vector<std::uint16_t>{port}, dir.file("server.log"));
    ASSERT_TRUE(server->ready()) << server->log();

    LNDevice device(20, nullptr, "srv", "127.0.0.1");
    LNMonitor monitor(21, &device, "web01", MonitorHttp, 3600);
    monitor.setTimeout(5);
    monitor.setParam("serverPort", std::to_string(port));
    monitor.setParam("request", "/index.html");
    monitor.setParam("searchString", "up");
    monitor.setParam("contain", "true");
    monitor.setParam("all", "true");
    // a fires on red and writes to a file name with a placeholder; b writes into a folder that
    // does not exist, so its run fails.
    LNAction* a = LNActionFactory::create(ActionAlertFile, &monitor);
    a->setName("web01 file line");
    a->setRed(true);
    a->setAfter(1);
    a->setParam("message", "%MONITOR_NAME% down");
    a->setParam("file", dir.file("out-%MONITOR_NAME%.txt"));
    monitor.addAction(a);
    const std::string missingName = "web01 no folder";
    LNAction* b = LNActionFactory::create(ActionAlertFile, &monitor);
    b->setName(missingName);
    b->setRed(true);
    b->setParam("message", "%MONITOR_NAME% down");
    b->setParam("file", dir.file("gone/out.txt"));
    monitor.addAction(b);

    Quiet sink;
    QplAoProxy proxy;
    proxy.open(&sink);
    proxy.start_scheduler();
    proxy.start_engine();
    proxy.add_handler(&monitor, true);
    ASSERT_TRUE(waitUntil([&] { return monitor.statistics().countedChecks() >= 1; }));
    // The first counted check must find the page, or the red that follows would prove nothing.
    ASSERT_EQ(monitor.color(), ColorGreen) << monitor.statusText();

    // Ends the server, then asks for a check at once; the wait below allows 30 seconds for both
    // records.
    server.reset();
    proxy.checknow_handler(&monitor);
    ASSERT_TRUE(waitUntil([&] { return recordsOf("web01 file line").size() == 1 && recordsOf(missingName).size() == 1; }));
    EXPECT_EQ(monitor.color(), ColorRed);
    proxy.remove_handler(&monitor, 4);
    proxy.stop_engine();
    proxy.stop_scheduler();
    // The engine is stopped before waiting on both actions, so their runs are finished when the
    // file is read.
    a->wait();
    b->wait();

    const std::string written = dir.read("out-%MONITOR_NAME%.txt");
    std::smatch m;
    // Exactly one stamped line: a ran once for the one red check.
    ASSERT_TRUE(std::regex_match(written, m, std::regex(R"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\]\tweb01 down\n)"))) << written;
    const LCActionRecord r = recordsOf("web01 file line").front();
    EXPECT_EQ(r.value("ACTION_TYPE"), "2");
    EXPECT_EQ(r.value("IS_ERROR"), "false");
    EXPECT_EQ(r.value("RESULT"), "web01 down");
    EXPECT_EQ(r.value("MONITOR_NAME"), "web01");
    const LCActionRecord e = recordsOf(missingName).front();
    EXPECT_EQ(e.value("IS_ERROR"), "true");
    EXPECT_EQ(e.value("RESULT"), "Can not open file \"" + dir.file("gone/out.txt") + "\".");
}

} // namespace
