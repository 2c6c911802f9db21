// Two network namespaces that the test makes and removes, joined by a veth
// pair: the near one holds 10.77.N.1, the far one 10.77.N.2 and ignores
// every echo request, so a ping from the near one gets no answer. Needs
// root (CAP_SYS_ADMIN) and iproute2; ready() is false, with the reason,
// where namespaces cannot be made. Test thread only.
#pragma once

#include <functional>
#include <string>

class NetNamespace
{
public:
    NetNamespace();
    ~NetNamespace();
    NetNamespace(const NetNamespace&) = delete;
    NetNamespace& operator=(const NetNamespace&) = delete;

    bool ready() const { return ready_; }
    const std::string& why() const { return why_; }

    // The far end, which drops echo requests.
    const std::string& silent_address() const { return far_; }
    // Runs `f` on this thread inside the near namespace (sockets made there
    // stay in it), then returns the thread to its own namespace.
    bool inside(const std::function<void()>& f) const;

private:
    std::string nearName_;
    std::string farName_;
    std::string far_;
    bool ready_ = false;
    std::string why_;
};
