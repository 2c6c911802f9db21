#include "actions/LNARestartComp.h"

#include "actions/LNActionTexts.h"
#include "common/LCError.h"
#include "common/LCUtils.h"
#include "model/LNEnums.h"

LNARestartComp::LNARestartComp(LNMonitor* monitor) : LNAction(monitor, ActionRestartComp) {}

LNARestartComp::~LNARestartComp() = default;

LNARestartComp::Settings LNARestartComp::read(const Params& params)
{
    Settings s;
    s.user = value(params, "user");
    s.password = value(params, "x_passwd");
    s.message = value(params, "message");
    s.timeout = toNumber(value(params, "timeout"));
    s.force = value(params, "force") == "set";
    s.shutdown = value(params, "shutdown") == "set";
    return s;
}

void LNARestartComp::execute()
{
    throw LCError(kActionNotAvailable);
}
