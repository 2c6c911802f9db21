// The Telnet check (monitor kind 8): green when the server opens with
// option negotiation (its first byte is IAC); it sends nothing.
// Engine thread only; owned by LETCPFactory.
#pragma once

#include "model/LNEnums.h"
#include "monitoring/LETCPHandlerBase.h"

class LETelnetHandler : public LETCPHandlerBase
{
public:
    int kind() const override { return MonitorTelnet; }
    explicit LETelnetHandler(const LEEngineContext& context);

protected:
    void start_dialogue() override;
    void analyse_response() override;
};
