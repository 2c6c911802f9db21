#include "monitoring/LESMTPPOPHandler.h"

#include "common/Cryptography.h"
#include "monitoring/LEProtocolText.h"
#include "model/LNMonitor.h"

#include <cstdlib>
#include <random>

namespace {

const char kMarker[] = "SERV_QPL_MSG_ID: ";
const char kNotArrived[] = "The test message did not arrive in the POP3 mailbox.";

int drawId()
{
    thread_local std::mt19937 engine{std::random_device{}()};
    return std::uniform_int_distribution<int>(0, 65534)(engine);
}

int portOr(const std::string& text, int standard)
{
    char* end = nullptr;
    const long port = std::strtol(text.c_str(), &end, 10);
    return end != text.c_str() && port > 0 && port <= 65535 ? static_cast<int>(port) : standard;
}

} // namespace

LESMTPPOPHandler::LESMTPPOPHandler(const LEEngineContext& context) : LETCPHandlerBase(context), id_(drawId()) {}

std::string LESMTPPOPHandler::composeMessage(const std::string& subject, const std::string& to, int id, const std::string& text)
{
    // The blank line keeps the body out of the header block; without it a
    // body line such as "Foo: bar" would read as a header.
    std::string message = "Subject: " + subject + "\r\nTo: " + to + "\r\n" + kMarker + std::to_string(id) + "\r\n\r\n";
    std::size_t begin = 0;
    while (true) {
        std::size_t end = text.find_first_of("\r\n", begin);
        const std::string line = text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        // A line that begins with "." would otherwise end the message early.
        if (!line.empty() && line[0] == '.')
            message += '.';
        message += line;
        message += "\r\n";
        if (end == std::string::npos)
            break;
        if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
            ++end;
        begin = end + 1;
        if (begin == text.size())
            break;  // a final line end ends the last line; it opens no new one
    }
    return message + ".\r\n";
}

bool LESMTPPOPHandler::holdsMarker(const std::string& top, int id)
{
    const std::string marker = std::string("\n") + kMarker + std::to_string(id);
    for (std::size_t at = top.find(marker); at != std::string::npos; at = top.find(marker, at + 1)) {
        const std::size_t after = at + marker.size();
        if (after == top.size() || top[after] == '\r' || top[after] == '\n' || top[after] == ' ' || top[after] == '\t')
            return true;
    }
    return false;
}

void LESMTPPOPHandler::start_dialogue()
{
    awaitingTop_ = false;
    asked_ = "greeting";
    if (popSerial_ == check_serial()) {
        phase_ = Phase::Pop;
        start_read(true);
        return;
    }
    phase_ = Phase::Smtp;
    if (checkSerial_ != check_serial()) {
        checkSerial_ = check_serial();
        // All of them before the first byte, so a faulty POP3 setting does
        // not leave a test message behind. The SMTP login and password go
        // out in Base64, which carries no line break.
        const std::string fault = LEProtocolText::lineBreakFault(
            *monitor_, {"serverNameSmtp", "from", "to", "subject", "serverNamePop", "loginPop", "passwordPop"});
        if (!fault.empty()) {
            probe_fail(fault, FailLevel::Black);
            return;
        }
    }
    start_read(true);
}

bool LESMTPPOPHandler::reply_complete() const
{
    if (phase_ == Phase::Smtp)
        return LEProtocolText::codedReplyComplete(reply());
    if (awaitingTop_ && reply().compare(0, 3, "+OK") == 0)
        return LEProtocolText::dataBlockComplete(reply());
    return LEProtocolText::lineComplete(reply());
}

void LESMTPPOPHandler::analyse_response()
{
    if (phase_ == Phase::Pop)
        pop_reply();
    else
        smtp_reply(LEProtocolText::replyCode(reply()));
}

void LESMTPPOPHandler::smtp_reply(int code)
{
    switch (code) {
    case 220: {
        step_ = 0;
        std::string name = monitor_->getParam("serverNameSmtp");
        // A bare EHLO or HELO is refused by real servers.
        if (name.empty())
            name = LEProtocolText::localHostName();
        // Logging in without a login could only fail: without one the
        // message goes as on a server that does not ask for it.
        authenticating_ = extended_ && !monitor_->getParam("loginSmtp").empty();
        asked_ = extended_ ? "EHLO" : "HELO";
        send_request(asked_ + " " + name + "\r\n");
        return;
    }
    case 250:
        smtp_next();
        return;
    case 334:
    case 235:
        if (authenticating_) {
            smtp_next();
            return;
        }
        break;
    case 354:
        asked_ = "message";
        send_request(composeMessage(monitor_->getParam("subject"), monitor_->getParam("to"), id_, monitor_->getParam("text")));
        return;
    case 221:
        switch_to_pop();
        return;
    case 421:
    case 450:
    case 451:
    case 452:
    case 500:
        // Once only: a server that refuses the plain greeting too would
        // otherwise be asked again and again until the time-out.
        if (extended_) {
            extended_ = false;
            reconnect(monitor_->ipAddress(), monitor_->servicePort());
            return;
        }
        break;
    default:
        break;
    }
    // A refusal, or a code the dialogue has no step for: waiting would only
    // turn a clear answer into a time-out.
    probe_fail(LEProtocolText::refused("SMTP " + asked_ + " refused", reply()), FailLevel::Red);
}

void LESMTPPOPHandler::smtp_next()
{
    std::string command;
    int last = 0;
    const std::string asked = asked_;
    if (authenticating_) {
        last = 6;
        switch (step_) {
        case 0: command = "AUTH LOGIN\r\n"; asked_ = "AUTH LOGIN"; break;
        case 1: command = base64Encode(monitor_->getParam("loginSmtp")) + "\r\n"; asked_ = "login"; break;
        case 2: command = base64Encode(monitor_->getParam("passwordSmtp")) + "\r\n"; asked_ = "password"; break;
        case 3: command = "MAIL FROM:<" + monitor_->getParam("from") + ">\r\n"; asked_ = "MAIL FROM"; break;
        case 4: command = "RCPT TO:<" + monitor_->getParam("to") + ">\r\n"; asked_ = "RCPT TO"; break;
        case 5: command = "DATA\r\n"; asked_ = "DATA"; break;
        case 6: command = "QUIT\r\n"; asked_ = "QUIT"; break;
        default: break;
        }
    } else {
        last = 3;
        switch (step_) {
        case 0: command = "MAIL FROM:<" + monitor_->getParam("from") + ">\r\n"; asked_ = "MAIL FROM"; break;
        case 1: command = "RCPT TO:<" + monitor_->getParam("to") + ">\r\n"; asked_ = "RCPT TO"; break;
        case 2: command = "DATA\r\n"; asked_ = "DATA"; break;
        case 3: command = "QUIT\r\n"; asked_ = "QUIT"; break;
        default: break;
        }
    }
    if (command.empty()) {
        // A further "250" after the last step: the dialogue has nothing left to send.
        probe_fail(LEProtocolText::refused("SMTP answer after " + asked + " that the dialogue has no step for", reply()),
                   FailLevel::Red);
        return;
    }
    if (step_ < last)
        ++step_;
    send_request(command);
}

void LESMTPPOPHandler::switch_to_pop()
{
    step_ = 0;
    found_ = -1;
    next_ = 0;
    count_ = 0;
    popSerial_ = check_serial();
    phase_ = Phase::Pop;
    reconnect(monitor_->getParam("serverNamePop"), portOr(monitor_->getParam("serverPortPop"), 110));
}

void LESMTPPOPHandler::pop_reply()
{
    if (reply().compare(0, 3, "+OK") != 0) {
        step_ = 0;
        // The TOP beyond the last message is refused when none was ours.
        probe_fail(found_ == 0 ? std::string(kNotArrived) : LEProtocolText::refused("POP3 " + asked_ + " refused", reply()),
                   FailLevel::Red);
        return;
    }
    awaitingTop_ = false;
    switch (step_) {
    case 0:
        step_ = 1;
        asked_ = "USER";
        send_request("USER " + monitor_->getParam("loginPop") + "\r\n");
        return;
    case 1:
        step_ = 2;
        asked_ = "PASS";
        send_request("PASS " + monitor_->getParam("passwordPop") + "\r\n");
        return;
    case 2:
        step_ = 3;
        asked_ = "STAT";
        send_request("STAT\r\n");
        return;
    case 3:
        scan();
        return;
    case 4:
        step_ = 5;
        asked_ = "QUIT";
        send_request("QUIT\r\n");
        return;
    default:
        success_ = found_ == 1;
        step_ = 0;
        if (!success_) {
            probe_fail(kNotArrived, FailLevel::Red);
            return;
        }
        probe_end();
        return;
    }
}

void LESMTPPOPHandler::scan()
{
    if (next_ == 0) {
        count_ = std::atoi(LEProtocolText::token(reply(), 1).c_str());
        next_ = 2;
        send_top(1);
    } else if (holdsMarker(reply(), id_)) {
        found_ = 1;
        // Only the message that carries this handler's own marker goes.
        asked_ = "DELE";
        send_request("DELE " + std::to_string(next_ - 1) + "\r\n");
    } else {
        send_top(next_);
        ++next_;
    }
    if (found_ != 1 && next_ == count_ + 2)
        found_ = 0;  // the TOP just sent asks beyond the last message
    if (found_ == 1 || found_ == 0) {
        step_ = 4;
        next_ = 0;
        if (found_ == 0)
            count_ = 0;
    }
}

void LESMTPPOPHandler::send_top(int number)
{
    awaitingTop_ = true;
    asked_ = "TOP";
    // No body lines: the marker is a header, and a large message would only
    // lengthen the answer.
    send_request("TOP " + std::to_string(number) + " 0\r\n");
}
