// The POP3 check (monitor kind 6): green when the server greets with "+OK";
// it judges the greeting alone and sends nothing.
// Engine thread only; owned by LETCPFactory.
#pragma once

#include "model/LNEnums.h"
#include "monitoring/LETCPHandlerBase.h"

class LEPOPHandler : public LETCPHandlerBase
{
public:
    int kind() const override { return MonitorPop3; }
    explicit LEPOPHandler(const LEEngineContext& context);

protected:
    void start_dialogue() override;
    bool reply_complete() const override;
    void analyse_response() override;
};
