/*
 * Asks systemd's manager over the system bus to load, start or stop a unit and reads its states,
 * and asks logind to set the wall message and schedule a shutdown. Each public function opens its
 * own bus through systemd::systemBus and makes its calls through the helper call, which wraps the
 * reply in an owner and throws on failure. The bus closes when the function returns. unitStatus
 * reads the job and result only after it has seen a failed ActiveState.
 */
#include "platform/SystemdControl.h"

#include "platform/SystemdBus.h"
#include "platform/SystemdServiceState.h"

#include <ctime>
#include <stdexcept>

namespace platform {

namespace {

const char kService[] = "org.freedesktop.systemd1.Service";
const char kLogind[] = "org.freedesktop.login1";
const char kLogindPath[] = "/org/freedesktop/login1";
const char kLogindManager[] = "org.freedesktop.login1.Manager";

// Calls a method; a failure throws with `what` and the bus's reason.
template <typename... Args>
systemd::Reply call(sd_bus* bus, const char* destination, const char* path, const char* interface, const char* method,
           const std::string& what, const char* signature, Args... args)
{
    // The reply is taken into an owner before the result is checked, so a reply set by a failed
    // call is still released.
    systemd::BusError error;
    sd_bus_message* reply = nullptr;
    const int r =
        sd_bus_call_method(bus, destination, path, interface, method, &error.error, &reply, signature, args...);
    systemd::Reply owned(reply);
    if (r < 0)
        throw std::runtime_error(what + ": " + error.text(r));
    return owned;
}

void unitJob(const char* method, const char* verb, const std::string& service)
{
    if (service.empty())
        throw std::runtime_error("No service name is given.");
    // A bare name becomes "name.service" here. An empty name is refused above, since it would
    // otherwise become ".service".
    const std::string unit = serviceUnitName(service);
    systemd::Bus bus = systemd::systemBus(systemd::kUnitCallTimeoutUs);
    // Mode "replace" lets this job replace a conflicting job already queued for the unit.
    call(bus.get(), systemd::kDestination, systemd::kPath, systemd::kManager, method,
         "The service " + unit + " cannot be " + verb, "ss", unit.c_str(), "replace");
}

// Whether the unit's Job property names a job (its id is not 0).
bool jobQueued(sd_bus* bus, const std::string& path)
{
    systemd::BusError error;
    sd_bus_message* raw = nullptr;
    // Any failure to read or decode Job counts as no job queued, so this helper never throws.
    const int r = sd_bus_get_property(bus, systemd::kDestination, path.c_str(), systemd::kUnit, "Job", &error.error,
                                      &raw, "(uo)");
    const systemd::Reply reply(raw);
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
    systemd::Bus bus = systemd::systemBus(systemd::kUnitCallTimeoutUs);
    // LoadUnit, unlike GetUnit, answers an unknown name with a unit whose
    // load state says so.
    systemd::Reply reply = call(bus.get(), systemd::kDestination, systemd::kPath, systemd::kManager, "LoadUnit",
                       "systemd cannot be asked about " + unit, "s", unit.c_str());
    const char* path = nullptr;
    if (sd_bus_message_read(reply.get(), "o", &path) < 0 || !path)
        throw std::runtime_error("systemd gave no unit for " + unit + ".");
    // The object path points into the reply, so it is copied while the reply is still alive.
    const std::string unitPath = path;
    // A not-found unit throws here rather than reporting inactive, so a caller never reads an
    // unknown service as a stopped one.
    if (systemd::unitProperty(bus.get(), unitPath, "LoadState") == "not-found")
        throw std::runtime_error("The service " + unit + " does not exist on this computer.");
    UnitStatus status;
    status.activeState = systemd::unitProperty(bus.get(), unitPath, "ActiveState");
    // For any other state, jobQueued stays false and result stays empty, whatever the unit holds.
    if (status.activeState == "failed") {
        status.jobQueued = jobQueued(bus.get(), unitPath);
        try {
            status.result = systemd::unitProperty(bus.get(), unitPath, "Result", kService);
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
    systemd::Bus bus = systemd::systemBus(systemd::kUnitCallTimeoutUs);
    // The wall message is shown with the scheduled shutdown; an empty one
    // turns the announcement off.
    call(bus.get(), kLogind, kLogindPath, kLogindManager, "SetWallMessage", "logind refused the shutdown message",
         "sb", wallMessage.c_str(), static_cast<int>(!wallMessage.empty()));
    // ScheduleShutdown takes an absolute wall-clock point in microseconds since the epoch, so the
    // current realtime is read and the delay is added to it.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // Example: now is 1000 s and 250000 ns and the delay is 60 s, giving 1000000000 + 250 +
    // 60000000 = 1060000250 µs. A negative delay counts as 0, so the shutdown is set for now.
    const uint64_t at = static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u
                        + static_cast<uint64_t>(delay.count() > 0 ? delay.count() : 0) * 1000000u;
    call(bus.get(), kLogind, kLogindPath, kLogindManager, "ScheduleShutdown", "logind refused the shutdown",
         "st", reboot ? "reboot" : "poweroff", at);
}

} // namespace platform
