// A network namespace that threads of this process are in, held open so that
// another thread can step into it for a moment (to open a socket there) and
// come back. current() hands every caller in one namespace the same object
// while any of them holds it, so two namespaces are the same exactly when
// their pointers are.
// Threads: any; the registry behind current() has its own lock.
#pragma once

#include <functional>
#include <memory>
#include <sys/types.h>

namespace platform {

class NetworkNamespace
{
public:
    // The calling thread's namespace; null when /proc cannot tell it.
    static std::shared_ptr<const NetworkNamespace> current();

    ~NetworkNamespace();
    NetworkNamespace(const NetworkNamespace&) = delete;
    NetworkNamespace& operator=(const NetworkNamespace&) = delete;

    // Runs `f` on the calling thread inside this namespace, then returns the
    // thread to the namespace it was in. False, with errno set and `f` not
    // run, when the thread may not enter (entering needs CAP_SYS_ADMIN).
    bool run_inside(const std::function<void()>& f) const;

private:
    NetworkNamespace(int fd, dev_t device, ino_t inode);

    int fd_;
    dev_t device_;
    ino_t inode_;
};

} // namespace platform
