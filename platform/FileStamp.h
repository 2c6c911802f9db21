// What tells that another program saved a file: its identity, size and
// change times, taken when a document was read or written. A value; any
// thread.
#pragma once

#include <string>
#include <sys/stat.h>

namespace platform {

struct FileStamp
{
    bool known = false;  // false: the file was not there (or not to be seen)
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    timespec ctime{};

    static FileStamp of(const std::string& path);
    bool operator==(const FileStamp& other) const;
    // True when the file is there now and is not the one stamped: written
    // or replaced since. A file gone since counts as unchanged, since a
    // save then replaces nothing.
    bool changedSince(const FileStamp& now) const { return now.known && !(now == *this); }
};

} // namespace platform
