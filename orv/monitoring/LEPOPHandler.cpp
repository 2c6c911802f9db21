/*
 * Reads the POP3 greeting line and decides on its first token alone: "+OK" ends the check green,
 * and anything else fails red, naming the greeting.
 */
#include "monitoring/LEPOPHandler.h"

#include "monitoring/LEProtocolText.h"

LEPOPHandler::LEPOPHandler(const LEEngineContext& context) : LETCPHandlerBase(context) {}

void LEPOPHandler::start_dialogue()
{
    start_read(true);
}

bool LEPOPHandler::reply_complete() const
{
    return LEProtocolText::lineComplete(reply());
}

void LEPOPHandler::analyse_response()
{
    if (LEProtocolText::token(reply(), 0) != "+OK") {
        probe_fail(LEProtocolText::refused("Greeting refused", reply()), FailLevel::Red);
        return;
    }
    success_ = true;
    probe_end();
}
