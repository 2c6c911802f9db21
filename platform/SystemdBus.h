// What every systemd question of this computer shares: systemd's names on
// the system bus, owners for a bus connection, a reply and an error, opening
// the bus with a call time-out, and reading a unit's property. Used by
// SystemServices, SystemdServiceState and SystemdControl; any thread, each
// caller opens its own connection.
#pragma once

#include <systemd/sd-bus.h>

#include <cstdint>
#include <memory>
#include <string>

namespace platform::systemd {

inline constexpr char kDestination[] = "org.freedesktop.systemd1";
inline constexpr char kPath[] = "/org/freedesktop/systemd1";
inline constexpr char kManager[] = "org.freedesktop.systemd1.Manager";
inline constexpr char kUnit[] = "org.freedesktop.systemd1.Unit";
// A check or a start or stop of one unit must not hang on a bus that does
// not answer.
inline constexpr std::uint64_t kUnitCallTimeoutUs = 10 * 1000 * 1000;

struct BusCloser
{
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
struct ReplyUnref
{
    void operator()(sd_bus_message* m) const { sd_bus_message_unref(m); }
};
using Bus = std::unique_ptr<sd_bus, BusCloser>;
using Reply = std::unique_ptr<sd_bus_message, ReplyUnref>;

// Frees an sd_bus_error on every path.
struct BusError
{
    sd_bus_error error = SD_BUS_ERROR_NULL;
    BusError() = default;
    BusError(const BusError&) = delete;
    BusError& operator=(const BusError&) = delete;
    ~BusError() { sd_bus_error_free(&error); }
    // The bus's own message (a D-Bus error name's text), else errno's for
    // the call's negative result `r`.
    std::string text(int r) const;
};

// The system bus, whose method calls give up after `callTimeoutUs` (a bus
// that does not answer must not hang the caller); null with the negative
// errno in `result` when it cannot be opened.
Bus openSystemBus(std::uint64_t callTimeoutUs, int& result);
// The same, throwing std::runtime_error when the bus cannot be reached.
Bus systemBus(std::uint64_t callTimeoutUs);

// A string property of the unit at `path`; throws std::runtime_error with
// systemd's reason when it cannot be read.
std::string unitProperty(sd_bus* bus, const std::string& path, const char* name, const char* interface = kUnit);

} // namespace platform::systemd
