/*
 * Maps a service name to a systemd unit name, asks systemd over the system bus for the unit's
 * load, active and freezer states, and folds them into the four ServiceRunState kinds.
 * queryServiceState resolves the unit's object path with LoadUnit and refuses a not-found unit. It
 * then hands ActiveState and FreezerState to serviceStateOf, which only compares strings and can
 * be used on its own.
 */
#include "platform/SystemdServiceState.h"

#include "platform/SystemdBus.h"

#include <stdexcept>

namespace platform {

namespace {

// Whether `service` already names a unit of the type `suffix` (more than
// the suffix alone).
bool namesUnitType(const std::string& service, const char* suffix)
{
    const std::string t(suffix);
    // Example: "ssh.service" ends with ".service" and is longer than the suffix, so it matches.
    // ".service" alone does not match, and neither does "a.servic".
    return service.size() > t.size() && service.compare(service.size() - t.size(), t.size(), t) == 0;
}

} // namespace

std::string serviceUnitName(const std::string& service)
{
    static const char* const kTypes[] = {".service", ".socket", ".target", ".timer", ".mount", ".automount",
                                         ".path", ".swap", ".slice", ".scope", ".device"};
    // Example: "ssh" matches no type and becomes "ssh.service", "cups.socket" stays as it is, and
    // "x.conf" becomes "x.conf.service".
    for (const char* type : kTypes)
        if (namesUnitType(service, type))
            return service;
    return service + ".service";
}

ServiceRunState serviceStateOf(const std::string& activeState, const std::string& freezerState)
{
    // The freezer is checked first, so a frozen, freezing or thawing unit is Paused or Pending
    // whatever its ActiveState says.
    if (freezerState == "frozen")
        return ServiceRunState::Paused;
    if (freezerState == "freezing" || freezerState == "thawing")
        return ServiceRunState::Pending;
    if (activeState == "active" || activeState == "reloading")
        return ServiceRunState::Running;
    if (activeState == "inactive" || activeState == "failed")
        return ServiceRunState::Stopped;
    // Activating, deactivating and any state not named above land here, including an empty one.
    return ServiceRunState::Pending;
}

ServiceRunState queryServiceState(const std::string& service)
{
    if (service.empty())
        throw std::runtime_error("No service name is given.");
    const systemd::Bus bus = systemd::systemBus(systemd::kUnitCallTimeoutUs);

    const std::string unit = serviceUnitName(service);
    std::string path;
    {
        systemd::BusError e;
        sd_bus_message* raw = nullptr;
        // LoadUnit, unlike GetUnit, also answers for units that are not loaded
        // now, and for unknown names with a unit whose load state says so.
        const int r = sd_bus_call_method(bus.get(), systemd::kDestination, systemd::kPath, systemd::kManager,
                                         "LoadUnit", &e.error, &raw, "s", unit.c_str());
        // The reply is wrapped before the error check so it is released on every path. This block
        // also ends the reply's and e's lifetime before the property reads.
        const systemd::Reply reply(raw);
        if (r < 0)
            throw std::runtime_error("systemd cannot be asked about " + unit + ": " + e.text(r));
        const char* p = nullptr;
        // p points into the reply, so it is copied while the reply lives.
        if (sd_bus_message_read(reply.get(), "o", &p) >= 0 && p)
            path = p;
        if (path.empty())
            throw std::runtime_error("systemd gave no unit for " + unit + ".");
    }
    const std::string load = systemd::unitProperty(bus.get(), path, "LoadState");
    if (load == "not-found")
        throw std::runtime_error("The service " + unit + " does not exist on this computer.");
    const std::string active = systemd::unitProperty(bus.get(), path, "ActiveState");
    // Older systemd has no freezer: such a unit is never frozen.
    std::string freezer;
    try {
        // Every failure here is swallowed, not only a missing property, and the state then rests
        // on ActiveState alone.
        freezer = systemd::unitProperty(bus.get(), path, "FreezerState");
    } catch (const std::runtime_error&) {
    }
    return serviceStateOf(active, freezer);
}

} // namespace platform
