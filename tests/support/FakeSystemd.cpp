/*
 * Runs the fake_systemd.py dbusmock template on a private bus, passing it the units and the start
 * behaviours as one JSON parameter, and reads back the jobs it recorded through a test-only
 * method.
 */
#include "FakeSystemd.h"

#include <systemd/sd-bus.h>

#include <cstdlib>

namespace {

const char kName[] = "org.freedesktop.systemd1";

std::string list(const std::vector<std::string>& names)
{
    // Names go in unescaped, so they must hold no quotes or backslashes; {"a", "b"} gives ["a",
    // "b"], none gives [].
    std::string out = "[";
    const char* comma = "";
    for (const std::string& name : names) {
        out += comma;
        out += "\"" + name + "\"";
        comma = ", ";
    }
    return out + "]";
}

std::string json(const std::map<std::string, UnitStates>& units, const std::vector<std::string>& neverStart,
                 const std::vector<std::string>& failOnStart)
{
    std::string out = "{\"units\": {";
    const char* comma = "";
    // In the map's key order, each unit as [load, active, sub, freezer, description], e.g.
    // {"units": {"x.service": ["loaded", "active", "running", "running", ""]}, "stuck": [],
    // "failing": []}.
    for (const auto& [name, s] : units) {
        out += comma;
        out += "\"" + name + "\": [\"" + s.load + "\", \"" + s.active + "\", \"" + s.sub + "\", \"" + s.freezer + "\", \""
               + s.description + "\"]";
        comma = ", ";
    }
    return out + "}, \"stuck\": " + list(neverStart) + ", \"failing\": " + list(failOnStart) + "}";
}

} // namespace

// The address must be in the environment before the code under test first
// asks for the system bus, hence the first member initialiser's side effect.
static const std::string& exportSystemBus(const PrivateBus& bus)
{
    // Works because bus_ is declared before mock_, so it is constructed first and its address is
    // known here; an empty address is not exported.
    if (!bus.address().empty())
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.address().c_str(), 1);
    return bus.address();
}

FakeSystemd::FakeSystemd(const std::map<std::string, UnitStates>& units, const std::vector<std::string>& neverStart,
                         const std::vector<std::string>& failOnStart)
    : mock_(exportSystemBus(bus_), kName,
            {"--template", std::string(ORV_SOURCE_DIR) + "/tests/support/fake_systemd.py", "-p",
             json(units, neverStart, failOnStart)})
{
}

FakeSystemd::~FakeSystemd() = default;

std::vector<std::string> FakeSystemd::unitCalls() const
{
    std::vector<std::string> calls;
    // A fresh connection per call; any failure leaves the list empty.
    sd_bus* bus = nullptr;
    sd_bus_new(&bus);
    sd_bus_set_address(bus, bus_.address().c_str());
    sd_bus_set_bus_client(bus, 1);
    if (sd_bus_start(bus) >= 0) {
        sd_bus_message* reply = nullptr;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        if (sd_bus_call_method(bus, kName, "/org/freedesktop/systemd1", "org.orvanta.Test", "UnitCalls", &error,
                               &reply, "")
                >= 0
            && sd_bus_message_enter_container(reply, 'a', "s") > 0) {
            const char* call = nullptr;
            // Each string is copied into calls before the reply is unreferenced, since the read
            // yields pointers into the message.
            while (sd_bus_message_read(reply, "s", &call) > 0)
                calls.push_back(call);
        }
        sd_bus_error_free(&error);
        sd_bus_message_unref(reply);
    }
    sd_bus_flush_close_unref(bus);
    return calls;
}
