/*
 * Tests the script action. runScriptAction hands the source, the main call and a time-out to
 * whichever ScriptRunner is installed, then turns the outcome into result text or an LCError.
 * RecordingRunner returns a fixed outcome and keeps what it received; EndlessRunner loops until
 * ScriptWatchdog interrupts it. Installed puts a runner in place for one scope and removes it
 * afterwards, so tests do not share runners. The watchdog tests check that it fires only past its
 * limit or after LNAction::raiseClosing, and that it reports which of the two happened.
 */
#include "actions/ScriptAction.h"

#include "support/ActionRun.h"

#include "actions/ActionClock.h"
#include "model/LNAction.h"
#include "actions/ScriptRunner.h"
#include "common/LCError.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace {

// Answers every run with the outcome it is given and notes what it got.
class RecordingRunner final : public ScriptRunner
{
public:
    explicit RecordingRunner(ScriptOutcome outcome) : outcome_(std::move(outcome)) {}
    ScriptOutcome run(const std::string& source, const std::string& main, std::chrono::milliseconds timeout) override
    {
        source_ = source;
        main_ = main;
        timeout_ = timeout;
        return outcome_;
    }
    ScriptOutcome outcome_;
    std::string source_, main_;
    std::chrono::milliseconds timeout_{-1};
};

std::string runText(const ActionParams& params)
{
    try {
        return runScriptAction(params);
    } catch (const LCError& e) {
        return "error: " + e.message();
    }
}

struct Installed
{
    // Installing nullptr on destruction leaves later code with no engine unless it installs one.
    explicit Installed(std::shared_ptr<ScriptRunner> r) { ScriptRunner::install(std::move(r)); }
    ~Installed() { ScriptRunner::install(nullptr); }
};

TEST(ScriptAction, OutcomesBecomeResultsAndErrors)
{
    struct Case { const char* name; ScriptOutcome outcome; const char* timeout; const char* text; };
    const Case cases[] = {
        {"done", {ScriptOutcome::Done, "", 0}, "5", "Script was executed."},
        {"failed", {ScriptOutcome::Failed, "ReferenceError: x is not defined", 3}, "5",
         "error: Script error: ReferenceError: x is not defined (line 3)."},
        {"timed out", {ScriptOutcome::TimedOut, "", 0}, "2", "error: Script timed out after 2 s."},
        {"closing", {ScriptOutcome::Closing, "", 0}, "0", "error: Program is closing."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto runner = std::make_shared<RecordingRunner>(c.outcome);
        Installed installed(runner);
        // The timeout string also shapes the time-out message: "2" gives "after 2 s".
        EXPECT_EQ(runText({{"source", "function main() {}"}, {"main", "main()"}, {"timeout", c.timeout}}), c.text);
        EXPECT_EQ(runner->source_, "function main() {}");
        EXPECT_EQ(runner->main_, "main()");
    }
}

// A time-out of 0 (or none) takes the default limit: a run always ends.
TEST(ScriptAction, TimeoutSecondsBecomeMillisecondsAndNoneTakesTheDefault)
{
    auto runner = std::make_shared<RecordingRunner>(ScriptOutcome{});
    Installed installed(runner);
    struct Case { const char* timeout; long long ms; };
    // Missing, zero, non-numeric and negative values all fall back to 10000 ms. The largest int
    // value times 1000 gives 2147483647000, which needs 64 bits.
    for (const Case& c : {Case{"3", 3000}, Case{"", 10000}, Case{"0", 10000}, Case{"abc", 10000}, Case{"-4", 10000},
                          Case{"2147483647", 2147483647000LL}}) {
        // The same runner serves every case, so timeout_ holds the latest run's value.
        runScriptAction({{"timeout", c.timeout}});
        EXPECT_EQ(runner->timeout_.count(), c.ms) << c.timeout;
    }
}

// An engine whose script never ends by itself: it runs on, as an endless
// JScript loop does, until the watchdog interrupts it.
class EndlessRunner final : public ScriptRunner
{
public:
    ScriptOutcome run(const std::string&, const std::string&, std::chrono::milliseconds timeout) override
    {
        std::atomic<bool> interrupted{false};
        // The interrupt sets the flag the loop checks, and timedOut then tells a passed limit
        // apart from closing.
        ScriptWatchdog watchdog(timeout, [&] { interrupted = true; });
        while (!interrupted)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return {watchdog.timedOut() ? ScriptOutcome::TimedOut : ScriptOutcome::Closing, "", 0};
    }
};

// An endless script with a time-out of 0 ends at the default limit, and
// its action is free to fire again.
TEST(ScriptAction, AnEndlessScriptWithTimeoutZeroEnds)
{
    Installed installed(std::make_shared<EndlessRunner>());
    ActionHost host;
    LNAction* action = host.add(ActionExecScript, "endless script",
                                {{"type", "jscript"}, {"source", "for (;;) {}"}, {"main", "main()"}, {"timeout", "0"}});
    // The run goes on another thread, so the test can stop it if it never returns.
    auto run = std::async(std::launch::async, [&] { host.run(action); });
    // Not a limit on the test's speed: only a stop for a run that would
    // otherwise never end.
    if (run.wait_for(std::chrono::minutes(2)) != std::future_status::ready) {
        // Raising closing wakes the watchdog, so the run returns and can be waited for.
        // resetClosing then clears the process-wide flag.
        LNAction::raiseClosing();
        run.wait();
        LNAction::resetClosing();
        FAIL() << "the endless script ran on";
    }
    // Exactly one record: the time-out is logged as an error result with the 10-second default.
    const std::vector<LCActionRecord> records = recordsOf("endless script");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].value("RESULT"), "Script timed out after 10 s.");
    EXPECT_EQ(records[0].value("IS_ERROR"), "true");
    // The action is no longer marked running, so it can fire again.
    EXPECT_FALSE(action->running());
}

TEST(ScriptAction, VBScriptAndAMissingEngineFailClearly)
{
    auto runner = std::make_shared<RecordingRunner>(ScriptOutcome{});
    {
        Installed installed(runner);
        // VBScript is refused before the runner is called, so source_ stays empty.
        EXPECT_EQ(runText({{"type", "vbscript"}, {"source", "x"}}), "error: VBScript is not available on this platform.");
        EXPECT_EQ(runner->source_, "");
        // Only the exact word asks for VBScript.
        EXPECT_EQ(runText({{"type", "VBScript"}, {"source", "x"}}), "Script was executed.");
        EXPECT_EQ(runText({{"type", "jscript"}, {"source", "x"}}), "Script was executed.");
    }
    // Outside Installed's scope no runner is installed, which gives its own error.
    EXPECT_EQ(runText({{"source", "x"}}), "error: No script engine is available.");
}

// A run that ends before its limit is never interrupted.
TEST(ScriptWatchdog, InterruptsOnlyPastTheLimitOrOnClosing)
{
    std::atomic<int> interrupts{0};
    {
        // A one-minute limit outlives this scope, so destroying the watchdog early must not call
        // the interrupt.
        ScriptWatchdog watchdog(std::chrono::milliseconds(60000), [&] { ++interrupts; });
        EXPECT_FALSE(watchdog.timedOut());
    }
    EXPECT_EQ(interrupts.load(), 0);

    std::mutex m;
    std::condition_variable cv;
    bool fired = false;
    {
        // A 1 ms limit fires almost at once; the condition variable waits up to ten seconds for
        // the callback.
        ScriptWatchdog watchdog(std::chrono::milliseconds(1), [&] {
            std::lock_guard<std::mutex> g(m);
            fired = true;
            cv.notify_all();
        });
        std::unique_lock<std::mutex> lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return fired; }));
        lock.unlock();
        EXPECT_TRUE(watchdog.timedOut());
        EXPECT_FALSE(watchdog.closing());
    }

    fired = false;
    {
        // Even with a zero limit, raising closing must still lead to the callback, and closing()
        // must report it.
        ScriptWatchdog watchdog(std::chrono::milliseconds(0), [&] {
            std::lock_guard<std::mutex> g(m);
            fired = true;
            cv.notify_all();
        });
        LNAction::raiseClosing();
        std::unique_lock<std::mutex> lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return fired; }));
        lock.unlock();
        EXPECT_TRUE(watchdog.closing());
    }
    // The closing flag is process-wide, so it is cleared for the tests that follow.
    LNAction::resetClosing();
}

} // namespace
