#include "platform/SystemdServiceState.h"

#include "platform/SystemErrorText.h"
#include "platform/SystemdBus.h"


#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace platform {

namespace {

using namespace systemd;

// A check must not hang on a bus that does not answer.
const uint64_t kCallTimeoutUs = 10 * 1000 * 1000;

// Frees an sd_bus_error on every path.
struct BusError
{
    sd_bus_error error = SD_BUS_ERROR_NULL;
    ~BusError() { sd_bus_error_free(&error); }
    std::string text(int r) const
    {
        if (error.message)
            return error.message;
        return errnoText(-r);
    }
};

std::string unitProperty(sd_bus* bus, const std::string& path, const char* name, bool required)
{
    BusError e;
    char* value = nullptr;
    const int r = sd_bus_get_property_string(bus, kDestination, path.c_str(), kUnit, name, &e.error, &value);
    if (r < 0) {
        if (!required)
            return {};
        throw std::runtime_error(std::string("systemd cannot tell the unit's ") + name + ": " + e.text(r));
    }
    std::string out = value ? value : "";
    std::free(value);
    return out;
}

bool endsWith(const std::string& s, const char* tail)
{
    const std::string t(tail);
    return s.size() > t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

} // namespace

std::string serviceUnitName(const std::string& service)
{
    static const char* const kTypes[] = {".service", ".socket", ".target", ".timer", ".mount", ".automount",
                                         ".path", ".swap", ".slice", ".scope", ".device"};
    for (const char* type : kTypes)
        if (endsWith(service, type))
            return service;
    return service + ".service";
}

ServiceRunState serviceStateOf(const std::string& activeState, const std::string& freezerState)
{
    if (freezerState == "frozen")
        return ServiceRunState::Paused;
    if (freezerState == "freezing" || freezerState == "thawing")
        return ServiceRunState::Pending;
    if (activeState == "active" || activeState == "reloading")
        return ServiceRunState::Running;
    if (activeState == "inactive" || activeState == "failed")
        return ServiceRunState::Stopped;
    return ServiceRunState::Pending;
}

ServiceRunState queryServiceState(const std::string& service)
{
    if (service.empty())
        throw std::runtime_error("No service name is given.");
    int r = 0;
    const Bus bus = openSystemBus(kCallTimeoutUs, r);
    if (!bus)
        throw std::runtime_error("The system bus cannot be reached: " + errnoText(-r));

    const std::string unit = serviceUnitName(service);
    std::string path;
    {
        BusError e;
        sd_bus_message* raw = nullptr;
        // LoadUnit, unlike GetUnit, also answers for units that are not loaded
        // now, and for unknown names with a unit whose load state says so.
        r = sd_bus_call_method(bus.get(), kDestination, kPath, kManager, "LoadUnit", &e.error, &raw, "s",
                               unit.c_str());
        const Reply reply(raw);
        if (r < 0)
            throw std::runtime_error("systemd cannot be asked about " + unit + ": " + e.text(r));
        const char* p = nullptr;
        r = sd_bus_message_read(reply.get(), "o", &p);
        if (r >= 0 && p)
            path = p;
        if (path.empty())
            throw std::runtime_error("systemd gave no unit for " + unit + ".");
    }
    const std::string load = unitProperty(bus.get(), path, "LoadState", true);
    if (load == "not-found")
        throw std::runtime_error("The service " + unit + " does not exist on this computer.");
    const std::string active = unitProperty(bus.get(), path, "ActiveState", true);
    // Older systemd has no freezer: such a unit is never frozen.
    const std::string freezer = unitProperty(bus.get(), path, "FreezerState", false);
    return serviceStateOf(active, freezer);
}

} // namespace platform
