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

// "USER " with no name is refused by every server: an empty user is the
// anonymous login, with the customary address-like password when none is
// given.
constexpr const char* kAnonymousUser = "anonymous";
constexpr const char* kAnonymousPassword = "anonymous@";

std::string ftpUser(LNMonitor& monitor)
{
    const std::string user = monitor.getParam("usrName");
    return user.empty() ? kAnonymousUser : user;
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
    step_ = Step::Greeting;
    start_read(true);
}

bool LEFTPHandler::reply_complete() const
{
    return LEProtocolText::codedReplyComplete(reply());
}

void LEFTPHandler::analyse_response()
{
    const int code = LEProtocolText::replyCode(reply());
    if (step_ == Step::Greeting && code == 220) {
        step_ = Step::User;
        send_request("USER " + ftpUser(*monitor_) + "\r\n");
        return;
    }
    if (step_ == Step::User && code == 331) {
        step_ = Step::Password;
        std::string password = ftpPassword(*monitor_);
        if (password.empty() && monitor_->getParam("usrName").empty())
            password = kAnonymousPassword;
        send_request("PASS " + password + "\r\n");
        return;
    }
    // A server that needs no password lets the user in at USER already.
    if (step_ != Step::Greeting && code == 230) {
        success_ = true;
        probe_end();
        return;
    }
    static const char* const steps[] = {"Greeting refused", "User name refused", "Password refused"};
    probe_fail(LEProtocolText::refused(steps[static_cast<int>(step_)], reply()), FailLevel::Red);
}
