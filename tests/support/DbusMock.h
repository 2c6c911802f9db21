// python3-dbusmock serving one name on a private bus, with a template of
// dbusmock's own or of ours. Whatever the template's bus type, the mock is on
// the bus given. ready() is false, with why(), when it did not take the name
// within 20 s. The mock ends with the object. Test thread only.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

class DbusMock
{
public:
    // `args` follow "python3 -m dbusmock" (e.g. "--template", "notification_daemon").
    DbusMock(const std::string& busAddress, const std::string& name, const std::vector<std::string>& args);
    ~DbusMock();
    DbusMock(const DbusMock&) = delete;
    DbusMock& operator=(const DbusMock&) = delete;

    bool ready() const { return ready_; }
    const std::string& why() const { return why_; }

private:
    pid_t pid_ = -1;
    bool ready_ = false;
    std::string why_;
};
