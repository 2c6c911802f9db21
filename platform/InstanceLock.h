// One running orv per lock file: an exclusive flock held for the life of
// the process (the kernel lets go of it however the process ends), with the
// holder's process id written in the file so that a second start can name
// it. The program folder's lock keeps one orv to one set of "config.ini"
// and logs; the window channel's lock keeps one main window per runtime
// folder. Main thread; made by the program entry and kept until the end.
#pragma once

#include <string>
#include <sys/types.h>

class InstanceLock
{
public:
    enum class Claim {
        First,     // this process holds the lock
        Running,   // another process holds it
        Unusable,  // the lock file can be neither made nor opened
    };

    // A lock file made anew gets what its folder gives one made with
    // `mode` (platform::createInFolder). With `folderToo` the folder that
    // holds the lock file is locked as well (reading it is enough), so the
    // lock holds where the file cannot be made, and a holder of either
    // lock counts as running.
    InstanceLock(std::string path, mode_t mode, bool folderToo = false);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock, without waiting. A lock file this process may only
    // read (another user's) is locked all the same.
    Claim claim();
    bool held() const { return fd_ >= 0 || folderFd_ >= 0; }
    // After a First claim: whether the lock file took this process's id
    // (a file this process may only read, or a full disk, keeps none).
    bool idWritten() const { return idWritten_; }
    // Why the lock file took no id, or could not be used at all: what is at
    // its name ("<path> is a FIFO (named pipe), not a regular file", "the
    // link <path> belongs to user ...: it is not followed"), as the files
    // the programs write say it; empty when it did.
    const std::string& why() const { return why_; }
    // The process holding the lock file or the folder, as the kernel's list
    // of locks names it; else the id the holder wrote into the file; 0 when
    // none is known.
    pid_t holder() const;
    const std::string& path() const { return path_; }

private:
    Claim claimFile();

    const std::string path_;
    const mode_t mode_;
    const bool folderToo_;
    int fd_ = -1;
    int folderFd_ = -1;
    bool idWritten_ = false;
    std::string why_;
};
