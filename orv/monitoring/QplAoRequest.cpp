/*
 * On call, settles the future with the code, except for removals, and returns the code for the
 * engine.
 */
#include "monitoring/QplAoRequest.h"

QplAoRequest::QplAoRequest(Code code, LNMonitor* monitor) : ACE_Method_Request(0), code(code), monitor(monitor) {}

int QplAoRequest::call()
{
    if (code != MR_HANDLERREMOVE)
        settle();
    return code;
}

void QplAoRequest::settle()
{
    if (!future.ready())
        future.set(code);
}
