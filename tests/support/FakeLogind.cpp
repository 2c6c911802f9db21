/*
 * Starts dbusmock's logind template on a private bus, then adds SetWallMessage and
 * ScheduleShutdown as methods that append each call to a file in the temporary directory, which
 * calls() reads back line by line.
 */
#include "FakeLogind.h"

#include "DbusMock.h"

#include <systemd/sd-bus.h>

#include <cstdlib>
#include <fstream>

namespace {

const char kName[] = "org.freedesktop.login1";

// Adds a method whose body appends its name and arguments to the file.
bool addRecordingMethod(sd_bus* bus, const char* method, const char* signature, const std::string& file)
{
    // Python run inside the mock, where args holds the call's arguments;
    // ScheduleShutdown("poweroff", 5) appends "ScheduleShutdown poweroff 5". The empty output
    // signature makes the method return nothing.
    const std::string code = "f = open('" + file + "', 'a'); f.write(' '.join(['" + method
                             + "'] + [str(a) for a in args]) + '\\n'); f.close()";
    sd_bus_error error = SD_BUS_ERROR_NULL;
    const int r = sd_bus_call_method(bus, kName, "/org/freedesktop/login1", "org.freedesktop.DBus.Mock", "AddMethod",
                                     &error, nullptr, "sssss", "org.freedesktop.login1.Manager", method, signature,
                                     "", code.c_str());
    sd_bus_error_free(&error);
    return r >= 0;
}

} // namespace

FakeLogind::FakeLogind()
{
    if (bus_.address().empty()) {
        why_ = "dbus-daemon did not start";
        return;
    }
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", bus_.address().c_str(), 1);
    mock_ = std::make_unique<DbusMock>(bus_.address(), kName, std::vector<std::string>{"--template", "logind", "-p", "{}"});
    if (!mock_->ready()) {
        why_ = mock_->why();
        return;
    }
    sd_bus* bus = nullptr;
    sd_bus_new(&bus);
    sd_bus_set_address(bus, bus_.address().c_str());
    sd_bus_set_bus_client(bus, 1);
    const std::string file = dir_.file("calls");
    // A connection of its own, closed once both methods are added; ready_ needs the bus and both
    // additions to succeed.
    ready_ = sd_bus_start(bus) >= 0 && addRecordingMethod(bus, "SetWallMessage", "sb", file)
             && addRecordingMethod(bus, "ScheduleShutdown", "st", file);
    sd_bus_flush_close_unref(bus);
    if (!ready_)
        why_ = "the logind mock did not take the shutdown methods";
}

FakeLogind::~FakeLogind() = default;

std::vector<std::string> FakeLogind::calls() const
{
    std::vector<std::string> out;
    // No file yet, as before any call, gives an empty list.
    std::ifstream in(dir_.file("calls"));
    std::string line;
    while (std::getline(in, line))
        out.push_back(line);
    return out;
}
