#include "actions/LNAMsgJabber.h"

#include "actions/LNActionTexts.h"
#include "common/LCError.h"
#include "model/LNEnums.h"

LNAMsgJabber::LNAMsgJabber(LNMonitor* monitor) : LNAction(monitor, ActionMsgJabber) {}

LNAMsgJabber::~LNAMsgJabber() = default;

LNAMsgJabber::Settings LNAMsgJabber::read(const Params& params)
{
    Settings s;
    s.message = value(params, "message");
    s.subject = value(params, "subject");
    s.to = value(params, "to");
    return s;
}

void LNAMsgJabber::execute()
{
    throw LCError(kActionNotAvailable);
}
