// Waits on the GUI thread for a set of engine futures. ACE's ready() and
// get() peek at a future's value without its lock, which is a data race with
// the engine thread setting it; this waiter instead observes each future,
// and ACE tells an observer under the future's own lock. Owned by one
// thread (the GUI); the engine thread only reaches it through update().
// Lock: lock_ guards the flags; taken inside the future's lock, a leaf.
#pragma once

#include <ace/Future.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

class LNFutureWaiter
{
public:
    LNFutureWaiter() = default;
    // Stops observing; afterwards no engine thread calls into the waiter.
    ~LNFutureWaiter();
    LNFutureWaiter(const LNFutureWaiter&) = delete;
    LNFutureWaiter& operator=(const LNFutureWaiter&) = delete;

    // Observes one more future; returns its index.
    std::size_t watch(const ACE_Future<int>& future);
    bool isSet(std::size_t index) const;
    bool allSet() const;
    std::size_t size() const { return watches_.size(); }
    const ACE_Future<int>& future(std::size_t index) const { return watches_[index]->future; }
    // True when every future was set before the deadline.
    bool waitUntil(std::chrono::steady_clock::time_point deadline) const;

private:
    struct Watch : ACE_Future_Observer<int>
    {
        Watch(LNFutureWaiter* owner, std::size_t index, const ACE_Future<int>& future)
            : owner(owner), index(index), future(future) {}
        // Engine thread, under the future's lock.
        void update(const ACE_Future<int>&) override { owner->mark(index); }

        LNFutureWaiter* const owner;
        const std::size_t index;
        ACE_Future<int> future;  // keeps the shared value alive while observed
    };

    void mark(std::size_t index);

    std::vector<std::unique_ptr<Watch>> watches_;
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    std::vector<bool> set_;  // guarded by lock_
    std::size_t setCount_ = 0;  // guarded by lock_
};
