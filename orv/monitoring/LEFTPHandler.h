// The FTP check (monitor kind 4): the greeting, then a login with the
// monitor's user name and password (an empty user logs in as "anonymous");
// green when the server lets the user in, else red naming the step the
// server refused and its answer.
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

private:
    // What the next reply answers.
    enum class Step { Greeting, User, Password };
    Step step_ = Step::Greeting;
};
