/*
 * Drives an NNTP exchange as a state machine over reply codes: the greeting leads to LIST, a 480
 * asks for AUTHINFO USER and then PASS, and a 215 ends the check green; step_ names what any other
 * code refused.
 */
#include "monitoring/LENNTPHandler.h"

#include "monitoring/LEProtocolText.h"
#include "model/LNMonitor.h"

LENNTPHandler::LENNTPHandler(const LEEngineContext& context) : LETCPHandlerBase(context) {}

void LENNTPHandler::start_dialogue()
{
    // A line break in login or password would add commands to the dialogue, so the check ends
    // black before the greeting is read.
    const std::string fault = LEProtocolText::lineBreakFault(*monitor_, {"login", "password"});
    if (!fault.empty()) {
        probe_fail(fault, FailLevel::Black);
        return;
    }
    step_ = "Greeting refused";
    start_read(true);
}

bool LENNTPHandler::reply_complete() const
{
    // The status line decides; the group list after a 215 can run to
    // megabytes and is not needed, so the check ends on the line alone.
    return LEProtocolText::lineComplete(reply());
}

void LENNTPHandler::analyse_response()
{
    // For example, a 480 after LIST sends AUTHINFO USER, and a 281 after PASS sends LIST again.
    switch (LEProtocolText::replyCode(reply())) {
    case 200:
    case 201:
    case 281:
        step_ = "LIST refused";
        send_request("LIST\r\n");
        return;
    case 480:
        step_ = "User name refused";
        send_request("AUTHINFO USER " + monitor_->getParam("login") + "\r\n");
        return;
    case 381:
        step_ = "Password refused";
        send_request("AUTHINFO PASS " + monitor_->getParam("password") + "\r\n");
        return;
    case 215:
        success_ = true;
        probe_end();
        return;
    default:
        probe_fail(LEProtocolText::refused(step_, reply()), FailLevel::Red);
        return;
    }
}
