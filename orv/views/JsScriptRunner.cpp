#include "views/JsScriptRunner.h"

#include "actions/ActionClock.h"
#include "model/LNAction.h"

#include <QJSEngine>
#include <QJSValue>

namespace {

// The error of an evaluation as the action reports it; none when it did
// not fail.
bool failed(const QJSValue& value, ScriptOutcome& outcome)
{
    if (!value.isError())
        return false;
    outcome.kind = ScriptOutcome::Failed;
    outcome.message = value.toString().toStdString();  // "TypeError: x is not a function"
    outcome.line = value.property(QStringLiteral("lineNumber")).toInt();
    return true;
}

} // namespace

ScriptOutcome JsScriptRunner::run(const std::string& source, const std::string& main,
                                  std::chrono::milliseconds timeout)
{
    ScriptOutcome outcome;
    if (LNAction::closing()) {
        outcome.kind = ScriptOutcome::Closing;
        return outcome;
    }
    QJSEngine engine;
    {
        // Declared after the engine: it is joined before the engine goes.
        ScriptWatchdog watchdog(timeout, [&engine] { engine.setInterrupted(true); });
        const QJSValue added = engine.evaluate(QString::fromStdString(source), QStringLiteral("source"), 1);
        if (!failed(added, outcome)) {
            // The main expression's line numbers count from 1 of its own.
            failed(engine.evaluate(QString::fromStdString(main), QStringLiteral("main"), 1), outcome);
        }
        // An interrupted evaluation ends as an error of its own; the cause
        // is the watchdog's.
        if (watchdog.timedOut())
            outcome = ScriptOutcome{ScriptOutcome::TimedOut, {}, 0};
        else if (watchdog.closing())
            outcome = ScriptOutcome{ScriptOutcome::Closing, {}, 0};
    }
    return outcome;
}
