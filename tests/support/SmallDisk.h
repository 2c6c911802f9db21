// A small tmpfs mounted for a test in a mount namespace of the test
// process's own (nothing outside it sees the mount), which the test can fill
// to the last byte and free again: a full disk without touching the
// machine's. Test thread.
#pragma once

#include <string>

class SmallDisk
{
public:
    // Mounts `bytes` of tmpfs on a new folder `at`. When this cannot be
    // done here (no right to a mount namespace), ready() is false and
    // why() says so, for the test to skip.
    SmallDisk(const std::string& at, std::size_t bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool ready() const { return ready_; }
    const std::string& why() const { return why_; }
    const std::string& path() const { return at_; }

    // Fills every byte left with a file of its own; free() removes it.
    void fill();
    void free();

private:
    std::string at_;
    bool ready_ = false;
    std::string why_;
};
