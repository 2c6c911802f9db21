#include "actions/LNAMsgEmail.h"

#include "actions/LNActionTexts.h"
#include "common/LCError.h"
#include "model/LNEnums.h"

LNAMsgEmail::LNAMsgEmail(LNMonitor* monitor) : LNAction(monitor, ActionMsgEmail) {}

LNAMsgEmail::~LNAMsgEmail() = default;

LNAMsgEmail::Settings LNAMsgEmail::read(const Params& params)
{
    Settings s;
    s.message = value(params, "message");
    s.subject = value(params, "subject");
    s.from = value(params, "from");
    s.to = value(params, "to");
    s.direct = value(params, "transport") == "auto";
    return s;
}

void LNAMsgEmail::execute()
{
    throw LCError(kActionNotAvailable);
}
