// The state of one service of this computer, asked of systemd over the
// system bus (sd-bus): the counterpart of querying a service's status from
// the service control manager. Any thread; each query opens and closes its
// own bus connection.
#pragma once

#include <string>

namespace platform {

// The service control manager's four kinds of state that the service check
// tells apart.
enum class ServiceRunState {
    Running,  // active (also reloading, and a one-shot unit that stays active)
    Paused,   // frozen
    Stopped,  // inactive or failed
    Pending,  // activating, deactivating, freezing, thawing, anything else
};

// The state of the unit named `service`; a name without a unit type
// ("ssh") means the service unit ("ssh.service"). Throws std::runtime_error
// with a reason when the bus or systemd cannot be asked, and when systemd
// does not know the unit (its load state "not-found"): an unknown service is
// no stopped one.
ServiceRunState queryServiceState(const std::string& service);

// The state of a unit's ActiveState and FreezerState properties.
ServiceRunState serviceStateOf(const std::string& activeState, const std::string& freezerState);

// The unit name systemd is asked by.
std::string serviceUnitName(const std::string& service);

} // namespace platform
