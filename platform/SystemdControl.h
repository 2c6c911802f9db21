// Changes this computer's state over the system bus (sd-bus): stops and
// starts systemd units, the counterpart of a service control manager's stop
// and start, and schedules a power-off or reboot through logind, the
// counterpart of a system shutdown request. Any thread; each call opens and
// closes its own bus connection and waits at most 10 s for an answer.
// Failures throw std::runtime_error with a reason.
#pragma once

#include <chrono>
#include <string>

namespace platform {

// The unit's ActiveState ("active", "deactivating", ...). A name without a
// unit type means the service unit; a unit systemd does not know (load
// state "not-found") throws.
std::string unitActiveState(const std::string& service);

// A unit's state with what tells a failed start from an old failure.
struct UnitStatus
{
    std::string activeState;   // "active", "failed", ...
    bool jobQueued = false;    // a start or stop job waits or runs
    std::string result;        // a service unit's Result ("exit-code", "timeout", ...); "" for other units
};
// As unitActiveState; the job and the result are asked only of a failed
// unit.
UnitStatus unitStatus(const std::string& service);
// Queue the stop or the start job, mode "replace"; they do not wait for it.
void stopUnit(const std::string& service);
void startUnit(const std::string& service);

// Shows the wall message (none when empty) and schedules "reboot" or
// "poweroff" that long from now.
void scheduleShutdown(bool reboot, std::chrono::seconds delay, const std::string& wallMessage);

} // namespace platform
