/*
 * Opens the system bus with a call time-out, turns sd-bus failures into readable text, and reads
 * one string property of a unit, throwing std::runtime_error with systemd's reason when that
 * fails.
 */
#include "platform/SystemdBus.h"

#include "platform/SystemErrorText.h"

#include <cstdlib>
#include <stdexcept>

namespace platform::systemd {

std::string BusError::text(int r) const
{
    if (error.message)
        return error.message;
    // sd-bus results are negative errno values, so -r is the errno whose text is given.
    return errnoText(-r);
}

Bus openSystemBus(std::uint64_t callTimeoutUs, int& result)
{
    sd_bus* raw = nullptr;
    result = sd_bus_open_system(&raw);
    if (result < 0)
        return nullptr;
    Bus bus(raw);
    // The time-out is set on the connection, so it applies to every method call made through it.
    sd_bus_set_method_call_timeout(bus.get(), callTimeoutUs);
    return bus;
}

Bus systemBus(std::uint64_t callTimeoutUs)
{
    int r = 0;
    Bus bus = openSystemBus(callTimeoutUs, r);
    if (!bus)
        throw std::runtime_error("The system bus cannot be reached: " + errnoText(-r));
    return bus;
}

std::string unitProperty(sd_bus* bus, const std::string& path, const char* name, const char* interface)
{
    BusError e;
    char* value = nullptr;
    const int r = sd_bus_get_property_string(bus, kDestination, path.c_str(), interface, name, &e.error, &value);
    // The string is copied before the error check and freed on both paths, because sd-bus hands
    // back memory that must be released with free.
    std::string out = value ? value : "";
    std::free(value);
    if (r < 0)
        throw std::runtime_error(std::string("systemd cannot tell the unit's ") + name + ": " + e.text(r));
    return out;
}

} // namespace platform::systemd
