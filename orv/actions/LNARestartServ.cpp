/*
 * Action kind 10 holds a service-restart action's settings through read. Each run of execute
 * throws the shared kActionNotAvailable text.
 */
#include "actions/LNARestartServ.h"

#include "actions/LNActionTexts.h"
#include "common/LCError.h"
#include "model/LNEnums.h"

LNARestartServ::LNARestartServ(LNMonitor* monitor) : LNAction(monitor, ActionRestartServ) {}

LNARestartServ::~LNARestartServ() = default;

// Missing keys read as empty strings, as with the other kinds.
LNARestartServ::Settings LNARestartServ::read(const Params& params)
{
    Settings s;
    s.user = value(params, "user");
    s.password = value(params, "x_passwd");
    s.service = value(params, "service");
    return s;
}

void LNARestartServ::execute()
{
    throw LCError(kActionNotAvailable);
}
