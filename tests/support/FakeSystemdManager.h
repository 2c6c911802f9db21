// Plays systemd's manager object (org.freedesktop.systemd1 at
// /org/freedesktop/systemd1) on a test's private bus with the methods the
// test gives, answering from a thread of its own until destroyed. The
// methods run on that thread.
#pragma once

#include <systemd/sd-bus.h>

#include <atomic>
#include <string>
#include <thread>

class FakeSystemdManager
{
public:
    FakeSystemdManager(const std::string& address, const sd_bus_vtable* vtable, void* userdata);
    ~FakeSystemdManager();
    FakeSystemdManager(const FakeSystemdManager&) = delete;
    FakeSystemdManager& operator=(const FakeSystemdManager&) = delete;

    // False when the bus could not be joined or the name taken.
    bool ready() const { return ready_; }

private:
    sd_bus* bus_ = nullptr;
    bool ready_ = false;
    std::atomic<bool> stop_ {false};
    std::thread thread_;
};
