#include "monitoring/LETCPHandler.h"

LETCPHandler::LETCPHandler(const LEEngineContext& context) : LETCPHandlerBase(context)
{
    no_handshake_ = false;
}

void LETCPHandler::analyse_response()
{
    // Whatever the service answered, it answered.
    success_ = true;
    probe_end();
}
