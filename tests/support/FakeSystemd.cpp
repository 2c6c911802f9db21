#include "FakeSystemd.h"

#include "DbusMock.h"

#include <systemd/sd-bus.h>

#include <cstdlib>

namespace {

const char kName[] = "org.freedesktop.systemd1";

std::string json(const std::map<std::string, UnitStates>& units, const std::vector<std::string>& neverStart)
{
    std::string out = "{\"units\": {";
    const char* comma = "";
    for (const auto& [name, s] : units) {
        out += comma;
        out += "\"" + name + "\": [\"" + s.load + "\", \"" + s.active + "\", \"" + s.sub + "\", \"" + s.freezer + "\"]";
        comma = ", ";
    }
    out += "}, \"stuck\": [";
    comma = "";
    for (const std::string& name : neverStart) {
        out += comma;
        out += "\"" + name + "\"";
        comma = ", ";
    }
    return out + "]}";
}

} // namespace

FakeSystemd::FakeSystemd(const std::map<std::string, UnitStates>& units, const std::vector<std::string>& neverStart)
{
    if (bus_.address().empty()) {
        why_ = "dbus-daemon did not start";
        return;
    }
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", bus_.address().c_str(), 1);

    const std::string templ = std::string(ORV_SOURCE_DIR) + "/tests/support/fake_systemd.py";
    pid_ = startDbusMock(bus_.address(), templ, json(units, neverStart), kName, why_);
    ready_ = pid_ > 0;
}

FakeSystemd::~FakeSystemd()
{
    stopDbusMock(pid_);
}

std::vector<std::string> FakeSystemd::unitCalls() const
{
    std::vector<std::string> calls;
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
            while (sd_bus_message_read(reply, "s", &call) > 0)
                calls.push_back(call);
        }
        sd_bus_error_free(&error);
        sd_bus_message_unref(reply);
    }
    sd_bus_flush_close_unref(bus);
    return calls;
}
