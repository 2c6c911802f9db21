/*
 * Tests LNAction through TestAction, whose callback is the work each run does. Each run leaves one
 * action-log record, with the error flag and result set by how the work ended. Firings are dropped
 * while a run is active, macros expand against what the monitor held at firing time, and colour
 * flags and applyEdit are checked. Further tests cover runs that outlive their monitor and runs
 * that race edits. Runs happen on other threads, so tests fire and then wait, or hold and release,
 * before checking. Records are found in the process-wide action log by action name, hence each
 * test's distinct name.
 */
#include "model/LNAction.h"

#include "logs/LCActionLog.h"
#include "common/LCError.h"
#include "common/LCUtils.h"
#include "model/LNDevice.h"
#include "model/LNMonitor.h"
#include "support/TestAction.h"

#include <ace/Thread_Manager.h>
#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Records of every test pile up in one shared log, so filtering by ACTION_NAME is what isolates
// one test's runs.
std::vector<LCActionRecord> recordsOf(const std::string& actionName)
{
    std::vector<LCActionRecord> out;
    for (const LCActionRecord& r : LCActionLog::instance()->snapshot())
        if (r.value("ACTION_NAME") == actionName)
            out.push_back(r);
    return out;
}

// A monitor on a device, as the actions of one check see them.
struct Fixture
{
    // The red colour and the "Timed out" status are what the record and macro tests read back as
    // MONITOR_COLOR and RESULT.
    Fixture()
    {
        device.setHostName("hst");
        monitor.setDescription("desc");
        monitor.setColor(ColorRed);
        monitor.setStatusText("Timed out");
    }
    // device is declared first so it exists when monitor takes its address, and monitor is
    // destroyed before it.
    LNDevice device{2, nullptr, "Dev", "127.0.0.1"};
    LNMonitor monitor{3, &device, "M", MonitorIcmp, 60};
};

std::chrono::system_clock::time_point localTime(int y, int mo, int d, int h, int mi, int s)
{
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // -1 lets mktime decide daylight saving, so the fields map to the same local wall-clock time
    // in any zone.
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

} // namespace

TEST(LNAction, EveryRunLeavesOneRecordAndFailuresSetTheErrorFlag)
{
    struct Case { const char* name; TestAction::Work work; bool error; const char* result; };
    // An LCError's message is kept as is, a std::exception's message gets an "Action failed: "
    // prefix, and anything else gets a fixed text. All three set IS_ERROR.
    const Case cases[] = {
        {"success", [](TestAction& a) { a.setResult("sent"); }, false, "sent"},
        {"program error", [](TestAction&) { throw LCError("Mail server refused the sender"); }, true, "Mail server refused the sender"},
        {"library exception", [](TestAction&) { throw std::runtime_error("bad address"); }, true, "Action failed: bad address"},
        {"anything thrown", [](TestAction&) { throw 42; }, true, "Action failed with an unknown error."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        TestAction* a = TestAction::make(&f.monitor, c.work, ActionMsgEmail);
        const std::string name = std::string("record ") + c.name;
        a->setName(name);
        f.monitor.addAction(a);
        a->fire();
        a->wait();
        EXPECT_EQ(a->isError(), c.error);
        const std::vector<LCActionRecord> records = recordsOf(name);
        ASSERT_EQ(records.size(), 1u);
        const LCActionRecord& r = records[0];
        EXPECT_EQ(r.value("IS_ERROR"), c.error ? "true" : "false");
        EXPECT_EQ(r.value("RESULT"), c.result);
        EXPECT_EQ(r.value("MONITOR_NAME"), "M");
        EXPECT_EQ(r.value("DEVICE_NAME"), "Dev");
        EXPECT_EQ(r.value("ACTION_TYPE"), "6");
        EXPECT_FALSE(r.value("TIME_STAMP").empty());
        EXPECT_EQ(r.tag(), 0);
    }
}

TEST(LNAction, FiringWhileRunningIsDropped)
{
    Fixture f;
    TestAction* a = TestAction::make(&f.monitor);
    a->setName("busy");
    f.monitor.addAction(a);
    // hold keeps the first run blocked once started, so the two later firings land while it runs
    // and are dropped, not queued: one run and one record.
    a->hold();
    a->fire();
    a->waitStarted();
    EXPECT_TRUE(a->running());
    a->fire();
    a->fire();
    a->release();
    a->wait();
    EXPECT_EQ(a->runs(), 1);
    EXPECT_EQ(recordsOf("busy").size(), 1u);
    // Once it has ended the action runs again.
    a->fire();
    a->wait();
    EXPECT_EQ(a->runs(), 2);
}

TEST(LNAction, AKindThatSetsNoResultKeepsThePreviousOne)
{
    Fixture f;
    int run = 0;
    // Only the second run sets a result. The first record is empty and the third repeats "second",
    // so the result persists on the action between runs.
    TestAction* a = TestAction::make(&f.monitor, [&](TestAction& self) {
        if (++run == 2)
            self.setResult("second");
    });
    a->setName("carry");
    f.monitor.addAction(a);
    for (int i = 0; i < 3; ++i) {
        a->fire();
        a->wait();
    }
    std::vector<std::string> results;
    for (const LCActionRecord& r : recordsOf("carry"))
        results.push_back(r.value("RESULT"));
    EXPECT_EQ(results, (std::vector<std::string>{"", "second", "second"}));
}

TEST(LNAction, MacrosTakeTheFiringResultFirstOccurrenceOnly)
{
    Fixture f;
    f.monitor.setDescription("see %RESULT%");
    struct Case { const char* in; const char* out; };
    // Each macro is filled at its first occurrence only. DESCRIPTION's value holds %RESULT%, which
    // is filled after it, giving "see Timed out".
    const Case cases[] = {
        {"%MONITOR_NAME% is %MONITOR_COLOR%, %MONITOR_NAME%", "M is RED, %MONITOR_NAME%"},
        {"", ""},
        {"no macros here", "no macros here"},
        {"%TIME_STAMP%", "2010-03-05 14:07:09"},
        {"%IP_ADDRESS%:%PORT% %HOST_NAME% %DEVICE_NAME%", "127.0.0.1:0 hst Dev"},
        {"%DESCRIPTION%", "see Timed out"},  // a value holding a later macro
    };
    const auto when = localTime(2010, 3, 5, 14, 7, 9);
    std::vector<std::string> expanded;
    TestAction* a = TestAction::make(&f.monitor, [&](TestAction& self) {
        for (const Case& c : cases) {
            std::string text = c.in;
            self.expandMacros(text, when);
            expanded.push_back(text);
        }
    });
    f.monitor.addAction(a);
    a->fire();
    // What the run sees was fixed when it fired.
    f.monitor.setColor(ColorGreen);
    a->wait();
    ASSERT_EQ(expanded.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(expanded[i], cases[i].out) << cases[i].in;
}

// Message boxes, mails and file lines once read "05.03.2010" while the logs,
// the lists and the file line's own stamp read "2010-03-05".
TEST(LNAction, ActionMessagesDateLikeEveryOtherText)
{
    Fixture f;
    const auto when = localTime(2026, 12, 15, 9, 5, 7);
    std::string text = "at %TIME_STAMP%";
    TestAction* a = TestAction::make(&f.monitor, [&](TestAction& self) { self.expandMacros(text, when); });
    f.monitor.addAction(a);
    a->fire();
    a->wait();
    // The stamp uses the shared dateTimeText of local time, here 2026-12-15 09:05:07.
    EXPECT_EQ(text, "at " + dateTimeText(platform::toLocalSystemTime(when)));
    EXPECT_EQ(text, "at 2026-12-15 09:05:07");
}

TEST(LNAction, WithoutMonitorNothingIsExpandedAndTheRecordIsBare)
{
    std::string text = "%MONITOR_NAME%";
    // With no monitor nothing fills the macros. The record, the newest in the shared log, gets a
    // time stamp but no ACTION_NAME.
    TestAction* a = TestAction::make(nullptr, [&](TestAction& self) { self.expandMacros(text); });
    a->fire();
    a->wait();
    EXPECT_EQ(text, "%MONITOR_NAME%");
    const std::vector<LCActionRecord> all = LCActionLog::instance()->snapshot();
    ASSERT_GT(all.size(), 0u);
    EXPECT_FALSE(all.back().hasField("ACTION_NAME"));
    EXPECT_FALSE(all.back().value("TIME_STAMP").empty());
    // Unlike the actions added to a monitor, this one is disposed of by the test.
    LNAction::dispose(a);
}

TEST(LNAction, RunsOnColor)
{
    TestAction* a = TestAction::make(nullptr);
    a->setGreen(true);
    a->setRed(true);
    a->setBlack(true);
    // Gray and a colour value of 7 do not run even with all three flags set; black follows its own
    // flag.
    EXPECT_FALSE(a->runsOnColor(ColorGray));
    EXPECT_FALSE(a->runsOnColor(7));
    EXPECT_TRUE(a->runsOnColor(ColorBlack));
    a->setBlack(false);
    EXPECT_FALSE(a->runsOnColor(ColorBlack));
    LNAction::dispose(a);
}

// The monitor (and its device) go while an action of it still runs: the run
// finishes on what it copied when it fired, and the action frees itself at
// its end. ASan proves nothing is used after it is freed.
TEST(LNAction, RemoveMonitorWhileActionRuns)
{
    auto* device = new LNDevice(2, nullptr, "Dev", "127.0.0.1");
    auto* monitor = new LNMonitor(3, device, "Doomed", MonitorIcmp, 60);
    std::string seen;
    TestAction* a = TestAction::make(monitor, [&](TestAction& self) {
        seen = self.source().monitorName + "@" + self.source().deviceName;
        std::string text = "%MONITOR_NAME% %RESULT%";
        self.expandMacros(text);
        self.setResult(text);
    });
    a->setName("orphan");
    monitor->addAction(a);
    // hold and waitStarted put the run under way before monitor and device are deleted, and
    // release lets it finish on the names it copied.
    a->hold();
    a->fire();
    a->waitStarted();

    delete monitor;  // must not wait for the run, nor free the action under it
    delete device;
    a->release();
    // Waits until the run's thread has ended before reading results.
    ACE_Thread_Manager::instance()->wait();

    EXPECT_EQ(seen, "Doomed@Dev");
    const std::vector<LCActionRecord> records = recordsOf("orphan");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].value("MONITOR_NAME"), "Doomed");
    // "Doomed " shows MONITOR_NAME filled from the copy, and %RESULT% filled with the empty
    // result, since this monitor had no status text.
    EXPECT_EQ(records[0].value("RESULT"), "Doomed ");
}

TEST(LNAction, ApplyEditWritesSettingsAndParametersAndRestartsTheCount)
{
    Fixture f;
    TestAction* a = TestAction::make(&f.monitor);
    a->setCountOnly(true);
    a->setName("old");
    a->setEnabled(false);
    a->setParam("kept", "1");
    a->setParam("message", "before");
    // Two counted runs give a count the edit must reset to 0, along with lastColor to -1.
    a->countRun(ColorRed);
    a->countRun(ColorRed);
    ASSERT_EQ(a->runCount(), 2);

    LNAction::Edit edit;
    edit.name = "new";
    edit.green = true;
    edit.black = true;
    edit.after = 3;
    edit.repeatedly = true;
    edit.onstartup = true;
    edit.params = {{"message", "after"}, {"file", "/tmp/x"}, {"message", "last wins"}};
    a->applyEdit(edit);

    EXPECT_EQ(a->name(), "new");
    EXPECT_TRUE(a->green());
    EXPECT_FALSE(a->red());
    EXPECT_TRUE(a->black());
    EXPECT_EQ(a->after(), 3);
    EXPECT_TRUE(a->repeatedly());
    EXPECT_TRUE(a->onstartup());
    EXPECT_FALSE(a->enabled());  // an edit leaves the enabled flag alone
    EXPECT_EQ(a->runCount(), 0);
    EXPECT_EQ(a->lastColor(), -1);
    // A repeated key keeps its last value, and keys the edit leaves out, such as "kept", stay.
    EXPECT_EQ(a->params(), (LNAction::Params{{"file", "/tmp/x"}, {"kept", "1"}, {"message", "last wins"}}));
    // Reading a key the action lacks adds nothing the project would save.
    EXPECT_EQ(a->getParam("never"), "");
    EXPECT_EQ(a->params().count("never"), 0u);
    LNAction::dispose(a);
}

// The dialog rewrites a live action while checks fire it: every run's copy
// of the parameters and every firing see one edit whole, never a mix.
// Run under ThreadSanitizer as well.
TEST(LNAction, ApplyEditAmidFiringsIsSeenWhole)
{
    Fixture f;
    // torn counts runs whose parameters mix two edits; within one edit both keys always hold the
    // same value.
    std::atomic<int> torn{0};
    std::atomic<int> runs{0};
    TestAction* a = TestAction::make(&f.monitor, [&](TestAction& self) {
        const LNAction::Params& p = self.runParams();
        if (LNAction::value(p, "first") != LNAction::value(p, "second"))
            ++torn;
        ++runs;
        self.setResult(LNAction::value(p, "first"));
    });
    a->setName("edited");
    a->setRed(true);
    a->setRepeatedly(true);
    f.monitor.addAction(a);

    std::atomic<bool> stop{false};
    std::thread checks([&] {
        while (!stop.load()) {
            // Each loop sets red without a colour change, so with the action on red and
            // repeatedly, each fireActions call can start a run.
            f.monitor.changeResult([](LNMonitor::Result& r) {
                r.color = ColorRed;
                r.colorChanged = false;
            });
            f.monitor.updateStatistics();
            f.monitor.fireActions();
        }
    });
    // Edits for at least 400 rounds and until 20 runs have happened. The value's length and letter
    // vary with n, so a mix of two edits shows as first differing from second.
    for (int n = 0; n < 400 || runs.load() < 20; ++n) {
        LNAction::Edit edit;
        edit.name = "edited";
        edit.red = true;
        edit.repeatedly = true;
        const std::string value(static_cast<std::size_t>(n % 50 + 1), static_cast<char>('a' + n % 26));
        edit.params = {{"first", value}, {"second", value}};
        a->applyEdit(edit);
        if (n > 1000000)
            break;  // the checks never got a run in: reported below
        std::this_thread::yield();
    }
    stop = true;
    checks.join();
    // Every run thread has ended before the counters are read.
    ACE_Thread_Manager::instance()->wait();
    EXPECT_GE(runs.load(), 20);
    EXPECT_EQ(torn.load(), 0);
}
