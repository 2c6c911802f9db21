#include "platform/NetworkNamespace.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <utility>

namespace platform {

namespace {

constexpr const char* kOwnNamespace = "/proc/thread-self/ns/net";

// By device and inode of the namespace file. An entry's object holds the
// namespace open, so while it lives no other namespace gets its inode.
std::mutex registryLock;
std::map<std::pair<dev_t, ino_t>, std::weak_ptr<const NetworkNamespace>> registry;  // guarded by registryLock

} // namespace

NetworkNamespace::NetworkNamespace(int fd, dev_t device, ino_t inode) : fd_(fd), device_(device), inode_(inode) {}

NetworkNamespace::~NetworkNamespace()
{
    ::close(fd_);
    std::lock_guard<std::mutex> guard(registryLock);
    const auto it = registry.find({device_, inode_});
    if (it != registry.end() && it->second.expired())
        registry.erase(it);
}

std::shared_ptr<const NetworkNamespace> NetworkNamespace::current()
{
    struct stat here{};
    if (::stat(kOwnNamespace, &here) != 0)
        return nullptr;
    const auto key = std::make_pair(here.st_dev, here.st_ino);
    std::lock_guard<std::mutex> guard(registryLock);
    if (auto known = registry[key].lock())
        return known;
    const int fd = ::open(kOwnNamespace, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        registry.erase(key);
        return nullptr;
    }
    std::shared_ptr<const NetworkNamespace> made(new NetworkNamespace(fd, here.st_dev, here.st_ino));
    registry[key] = made;
    return made;
}

bool NetworkNamespace::run_inside(const std::function<void()>& f) const
{
    const int back = ::open(kOwnNamespace, O_RDONLY | O_CLOEXEC);
    if (back < 0)
        return false;
    if (::setns(fd_, CLONE_NEWNET) != 0) {
        const int error = errno;
        ::close(back);
        errno = error;
        return false;
    }
    f();
    // Back where it came from, which it was allowed to leave: this cannot
    // be refused short of the thread losing its rights meanwhile.
    const int returned = ::setns(back, CLONE_NEWNET);
    ::close(back);
    return returned == 0;
}

} // namespace platform
