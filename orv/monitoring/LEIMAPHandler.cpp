#include "monitoring/LEIMAPHandler.h"

#include "monitoring/LEProtocolText.h"

LEIMAPHandler::LEIMAPHandler(const LEEngineContext& context) : LETCPHandlerBase(context) {}

void LEIMAPHandler::start_dialogue()
{
    start_read(true);
}

bool LEIMAPHandler::reply_complete() const
{
    return LEProtocolText::lineComplete(reply());
}

void LEIMAPHandler::analyse_response()
{
    // PREAUTH and BYE greetings fail too: only a plain OK is a server that
    // is ready for a login.
    if (LEProtocolText::token(reply(), 0) != "*" || LEProtocolText::token(reply(), 1) != "OK") {
        probe_fail(LEProtocolText::refused("Greeting refused", reply()), FailLevel::Red);
        return;
    }
    success_ = true;
    probe_end();
}
