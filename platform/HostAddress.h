// Host names to IPv4 addresses through the system's resolver.
//
// firstIPv4Address blocks for as long as the resolver takes. A caller that
// must not wait that long (a name server that never answers, a close of the
// program) uses a BoundedLookup: the lookup runs on a thread of its own,
// which the caller waits for at most its limit and not at all once stopped.
// A lookup given up is left to end by itself; it keeps only what it shares
// with its thread, so the caller may go at once.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

// The first IPv4 address of `host` (or the dotted address itself), as the
// text inet_ntop writes; "" when the name has no IPv4 address.
std::string firstIPv4Address(const std::string& host);

// The dotted text of `text` when it is a numeric IPv4 address, else "";
// never asks a name server.
std::string numericIPv4Address(const std::string& text);

// One owner's lookups, one at a time, that stop() ends for good. run() on
// the owner's thread; stop() on any thread, before or during a run.
// Lock: lock_ (the run in progress), taken before a run's own lock.
class BoundedLookup
{
public:
    // How a name becomes an address; "" for none. Any thread.
    using Lookup = std::function<std::string(const std::string& host)>;

    BoundedLookup() = default;
    BoundedLookup(const BoundedLookup&) = delete;
    BoundedLookup& operator=(const BoundedLookup&) = delete;

    // `host`'s address by `lookup` (firstIPv4Address when empty); a dotted
    // address at once, without a thread. "" when there is none, `limit`
    // passed first, no thread could be made, or the lookup is stopped.
    std::string run(const std::string& host, std::chrono::milliseconds limit, Lookup lookup = nullptr);
    // Ends a run's wait at once and makes every later run give "". Final.
    void stop();
    bool stopped() const { return stopped_.load(); }

private:
    struct Pending;

    std::atomic<bool> stopped_{false};
    std::mutex lock_;
    std::shared_ptr<Pending> pending_;  // the run's lookup while it waits
};

} // namespace platform
