// The files of one check: a path beginning with "\\" ("\\srv\share\dir")
// is reached through the check's share connection, any other path is a
// local one and is read directly (the probe base lets only paths of this
// computer through). Every call returns 0 or an errno code; ECANCELED once
// the check's stop flag is set, checked before each read block and between
// folder entries.
// Made, used and dropped by one probe thread for one check; no lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class LCRemoteResource;

class LEFileAccess
{
public:
    struct Info
    {
        bool directory = false;
        std::uint64_t size = 0;
    };
    struct Entry
    {
        std::string name;
        bool directory = false;  // a symbolic link is never one: no descent through it
    };
    struct Space
    {
        std::uint64_t total = 0;  // bytes
        std::uint64_t free = 0;   // bytes, not only those open to the user
    };

    // One file open for reading; closed when it goes.
    class Reader
    {
    public:
        virtual ~Reader() = default;
        // Bytes read (0 at the end), or -1 with error() set.
        long read(char* buffer, std::size_t size);
        virtual std::uint64_t size() const = 0;
        int error() const { return error_; }

    protected:
        virtual long read_block(char* buffer, std::size_t size) = 0;
        int error_ = 0;

    private:
        friend class LEFileAccess;
        const std::atomic<bool>* stop_ = nullptr;
    };

    // `remote` may be null: UNC paths then fail with ENOTCONN. `stop` (may
    // be null) is the check's stop flag.
    explicit LEFileAccess(LCRemoteResource* remote, const std::atomic<bool>* stop = nullptr);

    int stat(const std::string& path, Info& info);
    // Only a regular file opens: a folder, a device or a pipe gives EISDIR
    // or EINVAL rather than a read that blocks or never ends.
    int open(const std::string& path, std::unique_ptr<Reader>& reader);
    // The entries of a folder, without "." and "..".
    int list(const std::string& path, std::vector<Entry>& entries);
    int space(const std::string& path, Space& space);

    static bool is_unc(const std::string& path) { return path.size() >= 2 && path[0] == '\\' && path[1] == '\\'; }

private:
    bool stopped() const { return stop_ != nullptr && stop_->load(std::memory_order_relaxed); }

    LCRemoteResource* remote_;
    const std::atomic<bool>* stop_;
};
