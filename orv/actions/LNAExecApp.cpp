#include "actions/LNAExecApp.h"

#include "actions/LNActionTexts.h"
#include "common/LCError.h"
#include "model/LNEnums.h"

LNAExecApp::LNAExecApp(LNMonitor* monitor) : LNAction(monitor, ActionExecApp) {}

LNAExecApp::~LNAExecApp() = default;

LNAExecApp::Settings LNAExecApp::read(const Params& params)
{
    Settings s;
    s.application = value(params, "application");
    s.cmdLine = value(params, "cmd_line");
    s.path = value(params, "path");
    return s;
}

void LNAExecApp::execute()
{
    throw LCError(kActionNotAvailable);
}
