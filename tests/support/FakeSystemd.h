// systemd's manager played by python3-dbusmock on a private bus, with the
// units the test names. Sets DBUS_SYSTEM_BUS_ADDRESS to the private bus for
// the test's process. ready() is false when dbus-daemon or dbusmock is
// missing; the test then fails with the reason.
#pragma once

#include "DbusMock.h"
#include "PrivateBus.h"

#include <map>
#include <string>
#include <vector>

struct UnitStates
{
    std::string load, active, sub, freezer;
    std::string description {};  // what the manager's unit list shows
};

class FakeSystemd
{
public:
    // The start job of a unit named in `neverStart` stays queued: the unit
    // stays "activating" (or "failed", when it had failed before). One in
    // `failOnStart` becomes "failed" with the service result "exit-code".
    explicit FakeSystemd(const std::map<std::string, UnitStates>& units,
                         const std::vector<std::string>& neverStart = {},
                         const std::vector<std::string>& failOnStart = {});
    ~FakeSystemd();
    FakeSystemd(const FakeSystemd&) = delete;
    FakeSystemd& operator=(const FakeSystemd&) = delete;

    bool ready() const { return mock_.ready(); }
    const std::string& why() const { return mock_.why(); }
    // The stop and start jobs asked for so far, "StopUnit name mode" each.
    std::vector<std::string> unitCalls() const;

private:
    PrivateBus bus_;
    DbusMock mock_;
};
