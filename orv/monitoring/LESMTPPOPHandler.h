// The mail round trip (monitor kind 100): sends a test message through the
// monitored SMTP server, then looks for it in a POP3 mailbox and deletes it;
// green only when it arrived. One check, one time-out, two connections.
// Engine thread only; owned by LETCPFactory.
#pragma once

#include "model/LNEnums.h"
#include "monitoring/LETCPHandlerBase.h"

#include <cstdint>
#include <string>

class LESMTPPOPHandler : public LETCPHandlerBase
{
public:
    int kind() const override { return MonitorMailRoundTrip; }
    explicit LESMTPPOPHandler(const LEEngineContext& context);

    // The number that marks this handler's test messages.
    int message_id() const { return id_; }
    // The message after DATA: headers, the body with its lines ended by
    // CR LF and dot-stuffed, and the closing ".".
    static std::string composeMessage(const std::string& subject, const std::string& to, int id, const std::string& text);
    // Whether the TOP answer `top` holds the marker line of message `id`
    // exactly (the marker of 12 is not found in that of 123).
    static bool holdsMarker(const std::string& top, int id);

protected:
    void start_dialogue() override;
    bool reply_complete() const override;
    void analyse_response() override;

private:
    enum class Phase { Smtp, Pop };

    void smtp_reply(int code);
    // The next command of the SMTP sequence after an accepted step.
    void smtp_next();
    void switch_to_pop();
    void pop_reply();
    void scan();
    void send_top(int number);

    Phase phase_ = Phase::Smtp;
    std::uint64_t checkSerial_ = 0;  // the check whose parameters were checked
    std::uint64_t popSerial_ = 0;    // the check that has gone on to POP3
    int step_ = 0;
    bool extended_ = true;           // EHLO (and AUTH when there is a login); cleared by the first fallback
    bool authenticating_ = false;    // this SMTP dialogue logs in
    int found_ = -1;                 // -1 undecided, 1 found, 0 not found
    int count_ = 0;                  // messages in the mailbox
    int next_ = 0;                   // the message the next TOP asks for; 0 before STAT's answer
    bool awaitingTop_ = false;       // the answer due is a TOP's, several lines long
    std::string asked_;              // what the answer due answers ("greeting", "RCPT TO"), for a refusal's text
    int id_;
};
