// logind's manager played by python3-dbusmock's logind template on a private
// bus, with the shutdown calls it lacks added as recording methods. Sets
// DBUS_SYSTEM_BUS_ADDRESS to the private bus for the test's process.
// ready() is false when dbus-daemon or dbusmock is missing.
#pragma once

#include "DbusMock.h"
#include "PrivateBus.h"
#include "TempDir.h"

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

class FakeLogind
{
public:
    FakeLogind();
    ~FakeLogind();
    FakeLogind(const FakeLogind&) = delete;
    FakeLogind& operator=(const FakeLogind&) = delete;

    bool ready() const { return ready_; }
    const std::string& why() const { return why_; }
    // The calls so far, one line each: "SetWallMessage <text> <enable>",
    // "ScheduleShutdown <type> <usec>".
    std::vector<std::string> calls() const;

private:
    TempDir dir_;
    PrivateBus bus_;
    std::unique_ptr<DbusMock> mock_;
    bool ready_ = false;
    std::string why_;
};
