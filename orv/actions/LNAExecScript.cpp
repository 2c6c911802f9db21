#include "actions/LNAExecScript.h"

#include "actions/LNActionTexts.h"
#include "common/LCError.h"
#include "common/LCUtils.h"
#include "model/LNEnums.h"

LNAExecScript::LNAExecScript(LNMonitor* monitor) : LNAction(monitor, ActionExecScript) {}

LNAExecScript::~LNAExecScript() = default;

LNAExecScript::Settings LNAExecScript::read(const Params& params)
{
    Settings s;
    s.timeout = toNumber(value(params, "timeout"));
    s.vbscript = value(params, "type") == "vbscript";
    s.source = value(params, "source");
    s.main = value(params, "main");
    return s;
}

void LNAExecScript::execute()
{
    throw LCError(kActionNotAvailable);
}
