/*
 * Action kind 11 runs a script function through runScriptAction, whose returned text becomes the
 * run's result.
 */
#include "actions/LNAExecScript.h"

#include "actions/ScriptAction.h"

#include "common/LCError.h"
#include "common/LCUtils.h"
#include "model/LNEnums.h"

LNAExecScript::LNAExecScript(LNMonitor* monitor) : LNAction(monitor, ActionExecScript) {}

LNAExecScript::~LNAExecScript() = default;

void LNAExecScript::execute()
{
    // Unlike the other kinds, no macro expander is passed, so the parameters go to the script as
    // written.
    setResult(runScriptAction(runParams()));
}
