#include "monitoring/LEFTPHandler.h"

#include "monitoring/LEProtocolText.h"
#include "model/LNMonitor.h"

LEFTPHandler::LEFTPHandler(const LEEngineContext& context) : LETCPHandlerBase(context) {}

namespace {

// The password is kept scrambled in the file under "x_usrPassword"; monitors
// written before that still carry it in clear under "usrPassword".
std::string ftpPassword(LNMonitor& monitor)
{
    const auto params = monitor.params();
    const auto scrambled = params.find("x_usrPassword");
    if (scrambled != params.end() && !scrambled->second.empty())
        return scrambled->second;
    return monitor.getParam("usrPassword");
}

} // namespace

void LEFTPHandler::start_dialogue()
{
    // Checked before a byte goes out: a line break would let the name or the
    // password smuggle commands of their own to the server.
    const std::string fault = LEProtocolText::lineBreakFault(*monitor_, {"usrName", "usrPassword"});
    const std::string password = ftpPassword(*monitor_);
    if (fault.empty() && LEProtocolText::hasLineBreak(password)) {
        probe_fail("Parameter \"x_usrPassword\" holds a line break.", FailLevel::Black);
        return;
    }
    if (!fault.empty()) {
        probe_fail(fault, FailLevel::Black);
        return;
    }
    start_read(true);
}

bool LEFTPHandler::reply_complete() const
{
    return LEProtocolText::codedReplyComplete(reply());
}

void LEFTPHandler::analyse_response()
{
    switch (LEProtocolText::replyCode(reply())) {
    case 220:
        send_request("USER " + monitor_->getParam("usrName") + "\r\n");
        return;
    case 331:
        send_request("PASS " + ftpPassword(*monitor_) + "\r\n");
        return;
    case 230:
        success_ = true;
        probe_end();
        return;
    default:
        probe_fail(std::string(), FailLevel::Red);
        return;
    }
}
