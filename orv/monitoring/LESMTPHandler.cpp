#include "monitoring/LESMTPHandler.h"

#include "monitoring/LEProtocolText.h"

LESMTPHandler::LESMTPHandler(const LEEngineContext& context) : LETCPHandlerBase(context) {}

void LESMTPHandler::start_dialogue()
{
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
        send_request("HELO " + LEProtocolText::localHostName() + "\r\n");
        return;
    case 250:
        success_ = true;
        probe_end();
        return;
    default:
        probe_fail(std::string(), FailLevel::Red);
        return;
    }
}
