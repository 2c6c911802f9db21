// The NNTP check (monitor kind 101): the greeting, then LIST, logging in
// with AUTHINFO when the server asks for it; green when the list is granted.
// Engine thread only; owned by LETCPFactory.
#pragma once

#include "model/LNEnums.h"
#include "monitoring/LETCPHandlerBase.h"

class LENNTPHandler : public LETCPHandlerBase
{
public:
    int kind() const override { return MonitorNntp; }
    explicit LENNTPHandler(const LEEngineContext& context);

protected:
    void start_dialogue() override;
    bool reply_complete() const override;
    void analyse_response() override;

private:
    // What the next reply answers, named in a refusal.
    const char* step_ = "Greeting refused";
};
