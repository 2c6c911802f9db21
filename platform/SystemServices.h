// The services of a computer for the service pickers of the dialogs, the
// counterpart of enumerating the service control manager. This computer's
// services are systemd's service units, asked over the system bus; any other
// machine gives an empty list. A missing bus or a host without systemd give
// an empty list and the reason. Any thread; each call opens and closes its
// own bus connection.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct ServiceEntry
{
    std::string name;         // the unit name, "ssh.service": what systemd is asked by
    std::string displayName;  // the unit's description
};

struct ServiceListing
{
    std::vector<ServiceEntry> services;
    // Why systemd could not be asked; empty when it answered.
    std::string error;
};

// Every service unit, loaded or only installed, running or not, sorted by
// name. `machine` empty, "localhost", this host's name or one of its
// interface addresses means this computer.
ServiceListing readSystemServices(const std::string& machine);
// The same list without the reason.
std::vector<ServiceEntry> listSystemServices(const std::string& machine);

// True when the name or address text names this computer.
bool isThisComputer(const std::string& machine);

} // namespace platform
