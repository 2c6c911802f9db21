/*
 * Runs the SMTP check in two replies: a 220 greeting is answered with HELO, and a 250 ends the
 * check green. Any other code fails red, and heloSent_ tells whether the greeting or the HELO was
 * refused.
 */
#include "monitoring/LESMTPHandler.h"

#include "monitoring/LEProtocolText.h"

LESMTPHandler::LESMTPHandler(const LEEngineContext& context) : LETCPHandlerBase(context) {}

void LESMTPHandler::start_dialogue()
{
    heloSent_ = false;
    start_read(true);
}

bool LESMTPHandler::reply_complete() const
{
    return LEProtocolText::codedReplyComplete(reply());
}

void LESMTPHandler::analyse_response()
{
    switch (LEProtocolText::replyCode(reply())) {
    case 220:
        heloSent_ = true;
        send_request("HELO " + LEProtocolText::localHostName() + "\r\n");
        return;
    case 250:
        success_ = true;
        probe_end();
        return;
    default:
        probe_fail(LEProtocolText::refused(heloSent_ ? "HELO refused" : "Greeting refused", reply()), FailLevel::Red);
        return;
    }
}
