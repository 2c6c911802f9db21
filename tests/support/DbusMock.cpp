#include "DbusMock.h"

#include "TestSpawn.h"

#include <systemd/sd-bus.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

bool hasOwner(sd_bus* bus, const std::string& name)
{
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int owned = 0;
    if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "NameHasOwner", &error, &reply, "s", name.c_str()) >= 0)
        sd_bus_message_read(reply, "b", &owned);
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    return owned != 0;
}

} // namespace

DbusMock::DbusMock(const std::string& busAddress, const std::string& name, const std::vector<std::string>& args)
{
    if (busAddress.empty()) {
        why_ = "dbus-daemon did not start";
        return;
    }
    // Watch for the name before the mock can take it, so its arrival is never missed.
    sd_bus* watcher = nullptr;
    sd_bus_new(&watcher);
    sd_bus_set_address(watcher, busAddress.c_str());
    sd_bus_set_bus_client(watcher, 1);
    if (sd_bus_start(watcher) < 0) {
        sd_bus_unref(watcher);
        why_ = "the private bus cannot be reached";
        return;
    }
    sd_bus_match_signal(watcher, nullptr, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                        "NameOwnerChanged", nullptr, nullptr);

    // The mock's environment names the private bus as both buses, so a
    // template of either kind lands there.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "DBUS_SESSION_BUS_ADDRESS=", 25) != 0 && std::strncmp(*e, "DBUS_SYSTEM_BUS_ADDRESS=", 24) != 0)
            env.emplace_back(*e);
    env.push_back("DBUS_SESSION_BUS_ADDRESS=" + busAddress);
    env.push_back("DBUS_SYSTEM_BUS_ADDRESS=" + busAddress);
    // The distribution's Python: dbusmock is a Debian package.
    std::vector<std::string> all = {"/usr/bin/python3", "-m", "dbusmock"};
    all.insert(all.end(), args.begin(), args.end());
    // Killed with the test however it ends.
    pid_ = spawnForTest(all, &env, SpawnStdio{-1, -1, STDERR_FILENO});

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (pid_ > 0 && !hasOwner(watcher, name) && std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            break;
        }
        while (sd_bus_process(watcher, nullptr) > 0) {
        }
        sd_bus_wait(watcher, 200 * 1000);  // woken by NameOwnerChanged; the limit notices a dead mock
    }
    ready_ = pid_ > 0 && hasOwner(watcher, name);
    if (!ready_)
        why_ = "python3-dbusmock did not take the name " + name;
    sd_bus_flush_close_unref(watcher);
}

DbusMock::~DbusMock()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
}
