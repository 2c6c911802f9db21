#include "DbusMock.h"

#include <systemd/sd-bus.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

bool hasOwner(sd_bus* bus, const char* name)
{
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int owned = 0;
    if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "NameHasOwner", &error, &reply, "s", name) >= 0)
        sd_bus_message_read(reply, "b", &owned);
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    return owned != 0;
}

} // namespace

pid_t startDbusMock(const std::string& busAddress, const std::string& templ, const std::string& parameters,
                    const char* busName, std::string& why)
{
    // Watch for the name before the mock can take it, so its arrival is never missed.
    sd_bus* watcher = nullptr;
    sd_bus_new(&watcher);
    sd_bus_set_address(watcher, busAddress.c_str());
    sd_bus_set_bus_client(watcher, 1);
    if (sd_bus_start(watcher) < 0) {
        sd_bus_unref(watcher);
        why = "the private bus cannot be reached";
        return -1;
    }
    sd_bus_match_signal(watcher, nullptr, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                        "NameOwnerChanged", nullptr, nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // The distribution's Python: dbusmock is a Debian package.
    char* argv[] = {const_cast<char*>("/usr/bin/python3"), const_cast<char*>("-m"), const_cast<char*>("dbusmock"),
                    const_cast<char*>("--template"), const_cast<char*>(templ.c_str()), const_cast<char*>("-p"),
                    const_cast<char*>(parameters.c_str()), nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (pid > 0 && !hasOwner(watcher, busName) && std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            break;
        }
        while (sd_bus_process(watcher, nullptr) > 0) {
        }
        sd_bus_wait(watcher, 200 * 1000);  // woken by NameOwnerChanged; the limit notices a dead mock
    }
    if (pid > 0 && !hasOwner(watcher, busName)) {
        stopDbusMock(pid);
        pid = -1;
    }
    if (pid < 0)
        why = "python3-dbusmock did not take the name " + std::string(busName);
    sd_bus_flush_close_unref(watcher);
    return pid;
}

void stopDbusMock(pid_t pid)
{
    if (pid > 0) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
}
