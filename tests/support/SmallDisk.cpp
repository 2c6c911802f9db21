/*
 * Mounts a tmpfs of the given size in a mount namespace unshared for the test, stores in why_ the
 * step that failed, and fills or frees it with a single filler file.
 */
#include "SmallDisk.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

SmallDisk::SmallDisk(const std::string& at, std::size_t bytes) : at_(at)
{
    if (::mkdir(at.c_str(), 0755) != 0 && errno != EEXIST) {
        why_ = "no folder for the mount: " + std::string(std::strerror(errno));
        return;
    }
    if (::unshare(CLONE_NEWNS) != 0) {
        why_ = "no mount namespace here: " + std::string(std::strerror(errno));
        return;
    }
    // Making every mount private first keeps the new tmpfs from propagating back into the
    // namespace it was unshared from.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", at.c_str(), "tmpfs", 0, ("size=" + std::to_string(bytes)).c_str()) != 0) {
        why_ = "tmpfs cannot be mounted here: " + std::string(std::strerror(errno));
        return;
    }
    ready_ = true;
}

SmallDisk::~SmallDisk()
{
    if (ready_)
        ::umount2(at_.c_str(), MNT_DETACH);
}

void SmallDisk::fill()
{
    const int fd = ::open((at_ + "/.filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const std::string block(4096, 'f');
    // Whole blocks are written until the disk refuses one, then single bytes use up the remainder
    // too small for a block.
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
}

void SmallDisk::free()
{
    ::unlink((at_ + "/.filler").c_str());
}
