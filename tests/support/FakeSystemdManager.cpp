/*
 * Connects to the given bus as a client, takes systemd's name and serves the caller's vtable at
 * the manager's path. A thread then answers calls until the destructor sets the stop flag, joins
 * it and closes the bus.
 */
#include "FakeSystemdManager.h"

FakeSystemdManager::FakeSystemdManager(const std::string& address, const sd_bus_vtable* vtable, void* userdata)
{
    sd_bus_new(&bus_);
    sd_bus_set_address(bus_, address.c_str());
    sd_bus_set_bus_client(bus_, 1);
    if (sd_bus_start(bus_) < 0 || sd_bus_request_name(bus_, "org.freedesktop.systemd1", 0) < 0)
        return;
    sd_bus_add_object_vtable(bus_, nullptr, "/org/freedesktop/systemd1", "org.freedesktop.systemd1.Manager", vtable,
                             userdata);
    ready_ = true;
    thread_ = std::thread([this] {
        while (!stop_) {
            // One processed message may leave more queued, so the loop tries again before it
            // waits.
            if (sd_bus_process(bus_, nullptr) > 0)
                continue;
            sd_bus_wait(bus_, 50 * 1000);  // wakes for the stop flag
        }
    });
}

FakeSystemdManager::~FakeSystemdManager()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    sd_bus_flush_close_unref(bus_);
}
