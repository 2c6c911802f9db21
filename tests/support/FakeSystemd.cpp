#include "FakeSystemd.h"

#include <systemd/sd-bus.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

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

bool hasOwner(sd_bus* bus)
{
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int owned = 0;
    if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "NameHasOwner", &error, &reply, "s", kName) >= 0)
        sd_bus_message_read(reply, "b", &owned);
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    return owned != 0;
}

} // namespace

FakeSystemd::FakeSystemd(const std::map<std::string, UnitStates>& units)
{
    if (bus_.address().empty()) {
        why_ = "dbus-daemon did not start";
        return;
    }
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", bus_.address().c_str(), 1);

    // Watch for the name before the mock can take it, so its arrival is never missed.
    sd_bus* watcher = nullptr;
    sd_bus_new(&watcher);
    sd_bus_set_address(watcher, bus_.address().c_str());
    sd_bus_set_bus_client(watcher, 1);
    if (sd_bus_start(watcher) < 0) {
        sd_bus_unref(watcher);
        why_ = "the private bus cannot be reached";
        return;
    }
    sd_bus_match_signal(watcher, nullptr, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                        "NameOwnerChanged", nullptr, nullptr);

    const std::string templ = std::string(ORV_SOURCE_DIR) + "/tests/support/fake_systemd.py";
    const std::string params = json(units);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // The distribution's Python: dbusmock is a Debian package.
    char* argv[] = {const_cast<char*>("/usr/bin/python3"), const_cast<char*>("-m"), const_cast<char*>("dbusmock"),
                    const_cast<char*>("--template"), const_cast<char*>(templ.c_str()), const_cast<char*>("-p"),
                    const_cast<char*>(params.c_str()), nullptr};
    if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv, environ) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (pid_ > 0 && !hasOwner(watcher) && std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            break;
        }
        while (sd_bus_process(watcher, nullptr) > 0) {
        }
        sd_bus_wait(watcher, 200 * 1000);  // woken by NameOwnerChanged; the limit notices a dead mock
    }
    ready_ = pid_ > 0 && hasOwner(watcher);
    if (!ready_)
        why_ = "python3-dbusmock did not take the name " + std::string(kName);
    sd_bus_flush_close_unref(watcher);
}

FakeSystemd::~FakeSystemd()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
}
