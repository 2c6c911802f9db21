/*
 * Carries out the run-script action: it settles the time limit, refuses VBScript, hands "source"
 * and "main" to the installed runner, and turns the runner's outcome into the action's text or an
 * LCError.
 */
#include "actions/ScriptAction.h"

#include "actions/ScriptRunner.h"
#include "common/LCError.h"
#include "model/LNActionNumbers.h"

std::string runScriptAction(const ActionParams& params)
{
    int seconds = static_cast<int>(LNActionNumbers::number(params, "timeout", 0));
    // Every run ends: an endless script with no limit would hold a core and
    // keep its action from firing until the program closed.
    if (seconds <= 0)
        seconds = static_cast<int>(kDefaultScriptTimeout.count());
    // The type is checked before the engine, so VBScript is refused even when no runner is
    // installed.
    if (LNAction::value(params, "type") == "vbscript")
        throw LCError("VBScript is not available on this platform.");
    const std::shared_ptr<ScriptRunner> runner = ScriptRunner::installed();
    if (!runner)
        throw LCError("No script engine is available.");
    const ScriptOutcome outcome =
        runner->run(LNAction::value(params, "source"), LNAction::value(params, "main"),
                    std::chrono::milliseconds(static_cast<int64_t>(seconds) * 1000));
    switch (outcome.kind) {
    case ScriptOutcome::Done:
        break;
    case ScriptOutcome::Failed:
        throw LCError("Script error: " + outcome.message + " (line " + std::to_string(outcome.line) + ").");
    case ScriptOutcome::TimedOut:
        throw LCError("Script timed out after " + std::to_string(seconds) + " s.");
    case ScriptOutcome::Closing:
        throw LCError("Program is closing.");
    }
    return "Script was executed.";
}
