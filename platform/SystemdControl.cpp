#include "platform/SystemdControl.h"

#include "platform/SystemErrorText.h"
#include "platform/SystemdServiceState.h"

#include <systemd/sd-bus.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <stdexcept>

namespace platform {

namespace {

const char kSystemd[] = "org.freedesktop.systemd1";
const char kSystemdPath[] = "/org/freedesktop/systemd1";
const char kSystemdManager[] = "org.freedesktop.systemd1.Manager";
const char kUnit[] = "org.freedesktop.systemd1.Unit";
const char kService[] = "org.freedesktop.systemd1.Service";
const char kLogind[] = "org.freedesktop.login1";
const char kLogindPath[] = "/org/freedesktop/login1";
const char kLogindManager[] = "org.freedesktop.login1.Manager";
const uint64_t kCallTimeoutUs = 10 * 1000 * 1000;

struct BusCloser
{
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
using Bus = std::unique_ptr<sd_bus, BusCloser>;

struct ReplyUnref
{
    void operator()(sd_bus_message* m) const { sd_bus_message_unref(m); }
};
using Reply = std::unique_ptr<sd_bus_message, ReplyUnref>;

Bus systemBus()
{
    sd_bus* raw = nullptr;
    const int r = sd_bus_open_system(&raw);
    if (r < 0)
        throw std::runtime_error("The system bus cannot be reached: " + errnoText(-r));
    Bus bus(raw);
    sd_bus_set_method_call_timeout(bus.get(), kCallTimeoutUs);
    return bus;
}

// Throws with the bus's own message (a D-Bus error name's text, or errno's).
void check(int r, const sd_bus_error& error, const std::string& what)
{
    if (r >= 0)
        return;
    throw std::runtime_error(what + ": " + (error.message ? std::string(error.message) : errnoText(-r)));
}

// Calls a method; a failure throws with `what` and the bus's reason.
template <typename... Args>
Reply call(sd_bus* bus, const char* destination, const char* path, const char* interface, const char* method,
           const std::string& what, const char* signature, Args... args)
{
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    const int r = sd_bus_call_method(bus, destination, path, interface, method, &error, &reply, signature, args...);
    Reply owned(reply);
    try {
        check(r, error, what);
    } catch (...) {
        sd_bus_error_free(&error);
        throw;
    }
    sd_bus_error_free(&error);
    return owned;
}

std::string unitProperty(sd_bus* bus, const std::string& path, const char* name, const char* interface = kUnit)
{
    sd_bus_error error = SD_BUS_ERROR_NULL;
    char* value = nullptr;
    const int r = sd_bus_get_property_string(bus, kSystemd, path.c_str(), interface, name, &error, &value);
    std::string out = value ? value : "";
    std::free(value);
    try {
        check(r, error, std::string("systemd cannot tell the unit's ") + name);
    } catch (...) {
        sd_bus_error_free(&error);
        throw;
    }
    sd_bus_error_free(&error);
    return out;
}

void unitJob(const char* method, const char* verb, const std::string& service)
{
    if (service.empty())
        throw std::runtime_error("No service name is given.");
    const std::string unit = serviceUnitName(service);
    Bus bus = systemBus();
    call(bus.get(), kSystemd, kSystemdPath, kSystemdManager, method,
         "The service " + unit + " cannot be " + verb, "ss", unit.c_str(), "replace");
}

// Whether the unit's Job property names a job (its id is not 0).
bool jobQueued(sd_bus* bus, const std::string& path)
{
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* raw = nullptr;
    const int r = sd_bus_get_property(bus, kSystemd, path.c_str(), kUnit, "Job", &error, &raw, "(uo)");
    Reply reply(raw);
    sd_bus_error_free(&error);
    uint32_t id = 0;
    const char* job = nullptr;
    return r >= 0 && sd_bus_message_read(reply.get(), "(uo)", &id, &job) > 0 && id != 0;
}

} // namespace

std::string unitActiveState(const std::string& service)
{
    return unitStatus(service).activeState;
}

UnitStatus unitStatus(const std::string& service)
{
    if (service.empty())
        throw std::runtime_error("No service name is given.");
    const std::string unit = serviceUnitName(service);
    Bus bus = systemBus();
    // LoadUnit, unlike GetUnit, answers an unknown name with a unit whose
    // load state says so.
    Reply reply = call(bus.get(), kSystemd, kSystemdPath, kSystemdManager, "LoadUnit",
                       "systemd cannot be asked about " + unit, "s", unit.c_str());
    const char* path = nullptr;
    if (sd_bus_message_read(reply.get(), "o", &path) < 0 || !path)
        throw std::runtime_error("systemd gave no unit for " + unit + ".");
    const std::string unitPath = path;
    if (unitProperty(bus.get(), unitPath, "LoadState") == "not-found")
        throw std::runtime_error("The service " + unit + " does not exist on this computer.");
    UnitStatus status;
    status.activeState = unitProperty(bus.get(), unitPath, "ActiveState");
    if (status.activeState == "failed") {
        status.jobQueued = jobQueued(bus.get(), unitPath);
        try {
            status.result = unitProperty(bus.get(), unitPath, "Result", kService);
        } catch (const std::runtime_error&) {
            // Not a service unit: no result to tell.
        }
    }
    return status;
}

void stopUnit(const std::string& service)
{
    unitJob("StopUnit", "stopped", service);
}

void startUnit(const std::string& service)
{
    unitJob("StartUnit", "started", service);
}

void scheduleShutdown(bool reboot, std::chrono::seconds delay, const std::string& wallMessage)
{
    Bus bus = systemBus();
    // The wall message is shown with the scheduled shutdown; an empty one
    // turns the announcement off.
    call(bus.get(), kLogind, kLogindPath, kLogindManager, "SetWallMessage", "logind refused the shutdown message",
         "sb", wallMessage.c_str(), static_cast<int>(!wallMessage.empty()));
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const uint64_t at = static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u
                        + static_cast<uint64_t>(delay.count() > 0 ? delay.count() : 0) * 1000000u;
    call(bus.get(), kLogind, kLogindPath, kLogindManager, "ScheduleShutdown", "logind refused the shutdown",
         "st", reboot ? "reboot" : "poweroff", at);
}

} // namespace platform
