#include "platform/SystemdBus.h"

namespace platform::systemd {

Bus openSystemBus(std::uint64_t callTimeoutUs, int& result)
{
    sd_bus* raw = nullptr;
    result = sd_bus_open_system(&raw);
    if (result < 0)
        return nullptr;
    Bus bus(raw);
    sd_bus_set_method_call_timeout(bus.get(), callTimeoutUs);
    return bus;
}

} // namespace platform::systemd
