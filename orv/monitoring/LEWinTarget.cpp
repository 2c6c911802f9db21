/*
 * Builds a check's target from its monitor: local when the address is empty or one of this
 * computer's, and a host only when a device exists.
 */
#include "monitoring/LEWinTarget.h"

#include "common/LCUtils.h"
#include "model/LNDevice.h"
#include "model/LNMonitor.h"

LEWinTarget LEWinTarget::of(LNMonitor& monitor)
{
    LEWinTarget target;
    const std::string address = monitor.ipAddress();
    target.local = address.empty() || isLocalAddress(address);
    if (monitor.device())
        target.host = monitor.device()->uncRoot();
    target.user = monitor.getParam("user");
    target.password = monitor.getParam("x_passwd");
    return target;
}
