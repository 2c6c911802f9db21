// What every systemd question of this computer shares: systemd's names on
// the system bus, owners for a bus connection and a reply, and opening the
// bus with a call time-out. Used by SystemServices and SystemdServiceState;
// any thread, each caller opens its own connection.
#pragma once

#include <systemd/sd-bus.h>

#include <cstdint>
#include <memory>

namespace platform::systemd {

inline constexpr char kDestination[] = "org.freedesktop.systemd1";
inline constexpr char kPath[] = "/org/freedesktop/systemd1";
inline constexpr char kManager[] = "org.freedesktop.systemd1.Manager";
inline constexpr char kUnit[] = "org.freedesktop.systemd1.Unit";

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

// The system bus, whose method calls give up after `callTimeoutUs` (a bus
// that does not answer must not hang the caller); null with the negative
// errno in `result` when it cannot be opened.
Bus openSystemBus(std::uint64_t callTimeoutUs, int& result);

} // namespace platform::systemd
