/*
 * Port check: on a port in kConnectOnlyPorts the accepted connection alone ends the check green.
 * On any other port the base class sends its handshake, and any answer ends it green.
 */
#include "monitoring/LETCPHandler.h"

#include "model/LNMonitor.h"

#include <algorithm>
#include <string>

LETCPHandler::LETCPHandler(const LEEngineContext& context) : LETCPHandlerBase(context)
{
    no_handshake_ = false;
}

bool LETCPHandler::connectOnly(int port)
{
    return std::find(kConnectOnlyPorts.begin(), kConnectOnlyPorts.end(), port) != kConnectOnlyPorts.end();
}

void LETCPHandler::start_dialogue()
{
    // Decided again on each check, so a changed service port takes effect.
    connectOnly_ = connectOnly(monitor_->servicePort());
    if (!connectOnly_) {
        LETCPHandlerBase::start_dialogue();
        return;
    }
    success_ = true;
    probe_end();
}

void LETCPHandler::analyse_response()
{
    // Whatever the service answered, it answered.
    success_ = true;
    probe_end();
}

std::string LETCPHandler::success_text() const
{
    return connectOnly_ ? kConnectedText : LETCPHandlerBase::success_text();
}
