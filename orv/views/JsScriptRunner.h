// JScript for the run-script action on Qt's QJSEngine: one engine per run,
// made, used and destroyed on the action's thread, stopped by a watchdog
// (setInterrupted) when its time-out passes or the program begins to close.
// Installed by the main window at start; any thread may run scripts.
#pragma once

#include "actions/ScriptRunner.h"

class JsScriptRunner final : public ScriptRunner
{
public:
    ScriptOutcome run(const std::string& source, const std::string& main,
                      std::chrono::milliseconds timeout) override;
};
