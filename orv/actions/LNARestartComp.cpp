/*
 * Action kind 9 restarts or shuts down the computer of the monitor's device. execute resolves the
 * target from the monitor's source and the run's parameters, then passes both to shutdownComputer
 * with this action's macro expansion. read maps the parameters to settings.
 */
#include "actions/LNARestartComp.h"

#include "actions/RestartActions.h"

#include "common/LCError.h"
#include "common/LCUtils.h"
#include "model/LNActionNumbers.h"
#include "model/LNEnums.h"

LNARestartComp::LNARestartComp(LNMonitor* monitor) : LNAction(monitor, ActionRestartComp) {}

LNARestartComp::~LNARestartComp() = default;

LNARestartComp::Settings LNARestartComp::read(const Params& params)
{
    Settings s;
    s.user = value(params, "user");
    s.password = value(params, "x_passwd");
    s.message = value(params, "message");
    s.timeout = static_cast<int>(LNActionNumbers::number(params, "timeout", 0));
    // Only the exact word "set" turns a flag on; any other text, empty included, leaves it false.
    s.force = value(params, "force") == "set";
    s.shutdown = value(params, "shutdown") == "set";
    return s;
}

void LNARestartComp::execute()
{
    // runParams() is read twice, once for the target and once for the shutdown itself.
    setResult(shutdownComputer(RestartTarget::of(source(), runParams()), runParams(), [this](std::string& text) { expandMacros(text); }));
}
