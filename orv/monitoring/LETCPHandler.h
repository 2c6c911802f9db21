// The TCP port check (monitor kind 2): connect, send "Test handshake\r\n",
// and take any answer as the service being there.
// Engine thread only; owned by LETCPFactory.
#pragma once

#include "model/LNEnums.h"
#include "monitoring/LETCPHandlerBase.h"

class LETCPHandler : public LETCPHandlerBase
{
public:
    int kind() const override { return MonitorTcp; }
    explicit LETCPHandler(const LEEngineContext& context);

protected:
    void analyse_response() override;
};
