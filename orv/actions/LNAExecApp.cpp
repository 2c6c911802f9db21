/*
 * Action kind 5 starts a program through startProgramAction, passing the run's parameters and this
 * action's macro expansion.
 */
#include "actions/LNAExecApp.h"

#include "actions/ProgramAction.h"

#include "common/LCError.h"
#include "model/LNEnums.h"

LNAExecApp::LNAExecApp(LNMonitor* monitor) : LNAction(monitor, ActionExecApp) {}

LNAExecApp::~LNAExecApp() = default;

// The text that startProgramAction returns becomes the run's result.
void LNAExecApp::execute()
{
    setResult(startProgramAction(runParams(), [this](std::string& text) { expandMacros(text); }));
}
