// The IMAP check (monitor kind 7): green when the server greets with
// "* OK"; it judges the greeting alone and sends nothing.
// Engine thread only; owned by LETCPFactory.
#pragma once

#include "model/LNEnums.h"
#include "monitoring/LETCPHandlerBase.h"

class LEIMAPHandler : public LETCPHandlerBase
{
public:
    int kind() const override { return MonitorImap; }
    explicit LEIMAPHandler(const LEEngineContext& context);

protected:
    void start_dialogue() override;
    bool reply_complete() const override;
    void analyse_response() override;
};
