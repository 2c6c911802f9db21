/*
 * Checks a service's run state against the monitor's "state" word. It asks systemd on this
 * computer and SambaNet on a remote one. query_state maps the state to a code from 1 to 4 and sets
 * the status text. check_monitor compares that code with the code the word names.
 */
#include "monitoring/LEWinServiceState.h"

#include "common/LCError.h"
#include "monitoring/LEWinTarget.h"
#include "model/LNMonitor.h"
#include "platform/SambaNet.h"
#include "platform/SystemdServiceState.h"

#include <stdexcept>

LEWinServiceState::~LEWinServiceState() = default;

int LEWinServiceState::check()
{
    return check_with(&check_monitor);
}

int LEWinServiceState::check_monitor(LNMonitor& monitor, std::string& status)
{
    const std::string state = monitor.getParam("state");
    // An empty or unknown state word expects 4, so it is green only while the service is pending.
    int expected = 4;
    if (state == "running")
        expected = 1;
    else if (state == "paused")
        expected = 2;
    else if (state == "stopped")
        expected = 3;
    return query_state(monitor, status) == expected ? ColorGreen : ColorRed;
}

int LEWinServiceState::query_state(LNMonitor& monitor, std::string& status)
{
    const LEWinTarget target = LEWinTarget::of(monitor);
    const std::string service = monitor.getParam("service");
    platform::ServiceRunState state;
    try {
        if (target.local)
            state = platform::queryServiceState(service);
        else
            state = platform::SambaNet(target.host, target.user, target.password).serviceState(service);
    } catch (const std::runtime_error& e) {
        // Query errors become LCError, so the probe reports black.
        throw LCError(e.what());
    }
    switch (state) {
    case platform::ServiceRunState::Running:
        status = "Service is running.";
        return 1;
    case platform::ServiceRunState::Paused:
        status = "Service is paused.";
        return 2;
    case platform::ServiceRunState::Stopped:
        status = "Service is stopped.";
        return 3;
    case platform::ServiceRunState::Pending:
        // Pending falls through to the undefined status and code 4.
        break;
    }
    status = "Service sate is undefined.";
    return 4;
}
