#include "FakeSystemd.h"

#include <cstdlib>

namespace {

const char kName[] = "org.freedesktop.systemd1";

std::string json(const std::map<std::string, UnitStates>& units)
{
    std::string out = "{\"units\": {";
    const char* comma = "";
    for (const auto& [name, s] : units) {
        out += comma;
        out += "\"" + name + "\": [\"" + s.load + "\", \"" + s.active + "\", \"" + s.sub + "\", \"" + s.freezer + "\"]";
        comma = ", ";
    }
    return out + "}}";
}

} // namespace

// The address must be in the environment before the code under test first
// asks for the system bus, hence the first member initialiser's side effect.
static const std::string& exportSystemBus(const PrivateBus& bus)
{
    if (!bus.address().empty())
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.address().c_str(), 1);
    return bus.address();
}

FakeSystemd::FakeSystemd(const std::map<std::string, UnitStates>& units)
    : mock_(exportSystemBus(bus_), kName,
            {"--template", std::string(ORV_SOURCE_DIR) + "/tests/support/fake_systemd.py", "-p", json(units)})
{
}

FakeSystemd::~FakeSystemd() = default;
