/*
 * Tests that the JavaScript runner, installed as the active ScriptRunner, runs script actions and
 * reports script errors, time-outs and program closing as LCError messages. Each test installs a
 * fresh runner first and removes it afterwards. run() turns a thrown LCError into "error: " plus
 * its message, so every case can be compared as one string.
 */
#include "views/JsScriptRunner.h"

#include "actions/ActionClock.h"
#include "model/LNAction.h"
#include "actions/ScriptAction.h"
#include "common/LCError.h"

#include "qt/QtApplication.h"

#include <gtest/gtest.h>

#include <future>

namespace {

class JsScriptRunnerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testApplication();
        // runScriptAction goes through whichever runner is installed, so this has to happen before
        // any run().
        ScriptRunner::install(std::make_shared<JsScriptRunner>());
    }
    void TearDown() override
    {
        // Resetting the closing flag matters: ClosingInterruptsAScriptWithoutLimit raises it, and
        // left raised it would make every later run fail with "Program is closing."
        ScriptRunner::install(nullptr);
        LNAction::resetClosing();
    }
    static std::string run(const ActionParams& params)
    {
        try {
            // Success returns the runner's message; only LCError is caught, so any other exception
            // still fails the test.
            return runScriptAction(params);
        } catch (const LCError& e) {
            return "error: " + e.message();
        }
    }
};

TEST_F(JsScriptRunnerTest, ScriptsRunAndTheirFailuresAreErrors)
{
    // Each case gives the action parameters and the exact text run() must return. "type" is absent
    // in most cases and compared without regard to case.
    struct Case { const char* name; ActionParams params; const char* result; };
    const Case cases[] = {
        {"plain main", {{"source", "function main() { return 1; }"}, {"main", "main()"}}, "Script was executed."},
        {"empty main", {{"source", "var x = 1;"}, {"main", ""}}, "Script was executed."},
        {"VBScript in capitals is JScript", {{"type", "VBScript"}, {"source", "function main() {}"}, {"main", "main()"}},
         "Script was executed."},
        {"thrown", {{"source", "function main() {\n  throw new Error('disk full');\n}"}, {"main", "main()"}},
         "error: Script error: Error: disk full (line 2)."},
        {"unknown main", {{"source", ""}, {"main", "main()"}},
         "error: Script error: ReferenceError: main is not defined (line 1)."},
        {"vbscript", {{"type", "vbscript"}, {"source", "Sub Main\nEnd Sub"}}, "error: VBScript is not available on this platform."},
    };
    for (const Case& c : cases) {
        // Labels any failed expectation with the case name, since all cases share one loop.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.params), c.result);
    }
    // The engine words the syntax error; the line is the code's.
    const std::string syntax = run({{"source", "var a = 1;\nfunction main( {"}, {"main", "main()"}});
    // rfind with position 0 can only match at the start, so this is a starts-with check on the
    // engine-worded prefix.
    EXPECT_EQ(syntax.rfind("error: Script error: SyntaxError: ", 0), 0u) << syntax;
    EXPECT_EQ(syntax.substr(syntax.size() - 10), " (line 2).") << syntax;
}

TEST_F(JsScriptRunnerTest, AnEndlessLoopTimesOut)
{
    // A "timeout" of "1" must end the endless main with the 1 s message rather than hang the test.
    EXPECT_EQ(run({{"source", "function main() { while (true) {} }"}, {"main", "main()"}, {"timeout", "1"}}),
              "error: Script timed out after 1 s.");
    // A loop in the code itself, before main.
    EXPECT_EQ(run({{"source", "for (;;) {}"}, {"main", "main()"}, {"timeout", "1"}}), "error: Script timed out after 1 s.");
}

// Exit stays prompt: closing interrupts a script that has no time-out.
TEST_F(JsScriptRunnerTest, ClosingInterruptsAScriptWithoutLimit)
{
    // The run blocks until it is interrupted, so it is started on its own thread.
    auto running = std::async(std::launch::async, [] {
        return run({{"source", "function main() { while (true) {} }"}, {"main", "main()"}, {"timeout", "0"}});
    });
    // Still running after 200 ms shows that a "timeout" of "0" sets no limit.
    EXPECT_EQ(running.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    LNAction::raiseClosing();
    // ASSERT ends the test here if the script never stops, so get() below is reached only once the
    // result is ready.
    ASSERT_EQ(running.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(running.get(), "error: Program is closing.");
    // A run after the program began to close does not start.
    EXPECT_EQ(run({{"source", "var x;"}}), "error: Program is closing.");
}

} // namespace
