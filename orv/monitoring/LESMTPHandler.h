// The SMTP check (monitor kind 5): the greeting, then HELO with this
// computer's name; green when the server accepts the greeting.
// Engine thread only; owned by LETCPFactory.
#pragma once

#include "model/LNEnums.h"
#include "monitoring/LETCPHandlerBase.h"

class LESMTPHandler : public LETCPHandlerBase
{
public:
    int kind() const override { return MonitorSmtp; }
    explicit LESMTPHandler(const LEEngineContext& context);

protected:
    void start_dialogue() override;
    bool reply_complete() const override;
    void analyse_response() override;

private:
    bool heloSent_ = false;  // the next reply answers HELO
};
