// The FTP check (monitor kind 4): the greeting, then a login with the
// monitor's user name and password; green when the server lets the user in.
// Engine thread only; owned by LETCPFactory.
#pragma once

#include "model/LNEnums.h"
#include "monitoring/LETCPHandlerBase.h"

class LEFTPHandler : public LETCPHandlerBase
{
public:
    int kind() const override { return MonitorFtp; }
    explicit LEFTPHandler(const LEEngineContext& context);

protected:
    void start_dialogue() override;
    bool reply_complete() const override;
    void analyse_response() override;
};
