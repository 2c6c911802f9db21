#include "platform/SystemServices.h"

#include "platform/AtomicFile.h"
#include "platform/IniDocument.h"
#include "platform/InterfaceAddresses.h"

#include "platform/SystemErrorText.h"
#include "platform/SystemdBus.h"

#include <algorithm>
#include <map>
#include <memory>
#include <unistd.h>

namespace platform {

namespace {

const char kSuffix[] = ".service";
// A picker must not hang on a bus that does not answer.
const uint64_t kListTimeoutUs = 5 * 1000 * 1000;

bool endsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string shortName(const std::string& unit)
{
    return unit.substr(0, unit.size() - (sizeof kSuffix - 1));
}

// Null with the bus's reason in `why` when systemd does not answer.
systemd::Reply listCall(sd_bus* bus, const char* method, std::string& why)
{
    sd_bus_message* reply = nullptr;
    systemd::BusError error;
    // Every state; only service units.
    const int r = sd_bus_call_method(bus, systemd::kDestination, systemd::kPath, systemd::kManager, method,
                                     &error.error, &reply, "asas", 0, 1, "*.service");
    if (r < 0) {
        why = "systemd cannot list the services: " + error.text(r);
        return nullptr;
    }
    return systemd::Reply(reply);
}

void addLoadedUnits(sd_bus* bus, std::map<std::string, std::string>& services, std::string& why)
{
    systemd::Reply reply = listCall(bus, "ListUnitsByPatterns", why);
    if (!reply || sd_bus_message_enter_container(reply.get(), 'a', "(ssssssouso)") < 0)
        return;
    const char *name, *description, *load, *active, *sub, *following, *path, *jobType, *jobPath;
    uint32_t jobId;
    while (sd_bus_message_read(reply.get(), "(ssssssouso)", &name, &description, &load, &active, &sub,
                               &following, &path, &jobId, &jobType, &jobPath) > 0) {
        // A unit only named by another one, with no file behind it, is not
        // an installed service.
        if (std::string(load) == "not-found" || !endsWith(name, kSuffix))
            continue;
        services.emplace(name, description);
    }
}

// A unit file's own description, read straight from the file: systemd only
// knows it for loaded units.
std::string descriptionInFile(const std::string& path)
{
    // Unreadable (gone, a directory): no description.
    std::string text;
    if (!readWholeFile(path, text))
        text.clear();
    IniDocument ini;
    ini.parse(text);
    return ini.readString("Unit", "Description", "");
}

void addInstalledUnits(sd_bus* bus, std::map<std::string, std::string>& services, std::string& why)
{
    systemd::Reply reply = listCall(bus, "ListUnitFilesByPatterns", why);
    if (!reply || sd_bus_message_enter_container(reply.get(), 'a', "(ss)") < 0)
        return;
    const char *path, *state;
    while (sd_bus_message_read(reply.get(), "(ss)", &path, &state) > 0) {
        const std::string file(path);
        const std::string name = file.substr(file.rfind('/') + 1);
        // Templates ("getty@.service") are no service of their own, and an
        // alias repeats the unit it names.
        if (!endsWith(name, kSuffix) || endsWith(name, "@.service") || std::string(state) == "alias"
            || services.count(name))
            continue;
        std::string description = descriptionInFile(file);
        services.emplace(name, description.empty() ? shortName(name) : description);
    }
}

} // namespace

bool isThisComputer(const std::string& machine)
{
    if (machine.empty() || machine == "." || equalsNoCase(machine, "localhost"))
        return true;
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0 && equalsNoCase(machine, host))
        return true;
    const std::vector<std::string> addresses = interfaceAddresses();
    return std::find(addresses.begin(), addresses.end(), machine) != addresses.end();
}

ServiceListing readSystemServices(const std::string& machine)
{
    ServiceListing out;
    if (!isThisComputer(machine))
        return out;
    int r = 0;
    const systemd::Bus bus = systemd::openSystemBus(kListTimeoutUs, r);
    if (!bus) {
        out.error = "The system bus cannot be reached: " + errnoText(-r);
        return out;
    }
    std::map<std::string, std::string> services;
    addLoadedUnits(bus.get(), services, out.error);
    // A manager that did not answer the first question is not asked again:
    // its time-out would only double the wait.
    if (out.error.empty())
        addInstalledUnits(bus.get(), services, out.error);
    if (!out.error.empty())
        return out;
    for (auto& [name, display] : services)
        out.services.push_back(ServiceEntry{name, display});
    return out;
}

std::vector<ServiceEntry> listSystemServices(const std::string& machine)
{
    return readSystemServices(machine).services;
}

} // namespace platform
