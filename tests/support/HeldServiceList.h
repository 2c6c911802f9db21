// systemd's manager on a private bus of its own that holds its answer to
// the service lists until the test releases it: a window that waits for
// the list on its GUI thread would stay frozen until then. Lists the one
// service it is given. Points DBUS_SYSTEM_BUS_ADDRESS at its bus while it
// lives. ready() is false without dbus-daemon.
#pragma once

#include "FakeSystemdManager.h"
#include "PrivateBus.h"
#include "ScopedEnv.h"

#include <future>
#include <memory>
#include <string>

class HeldServiceList
{
    // First: the shared future below is taken from it.
    std::promise<void> release_;

public:
    HeldServiceList(std::string name, std::string description);
    ~HeldServiceList();
    HeldServiceList(const HeldServiceList&) = delete;
    HeldServiceList& operator=(const HeldServiceList&) = delete;

    bool ready() const { return manager_ && manager_->ready(); }
    // The answers go out from now on.
    void release();

    // The manager's side (its thread).
    std::string name;
    std::string description;
    std::shared_future<void> released;

private:
    PrivateBus bus_;
    std::unique_ptr<ScopedEnv> env_;
    bool releasedOnce_ = false;
    std::unique_ptr<FakeSystemdManager> manager_;
};
