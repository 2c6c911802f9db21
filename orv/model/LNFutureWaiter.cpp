/*
 * Tracks which engine futures are set. watch() attaches one observer per future, the engine
 * thread's update() calls mark(), and mark() raises a flag and wakes waitUntil. Flags sit in set_
 * in watch order, and setCount_ lets allSet and the wait predicate compare without scanning.
 */
#include "model/LNFutureWaiter.h"

LNFutureWaiter::~LNFutureWaiter()
{
    // Detaching takes the future's lock, so an update in progress ends first.
    for (auto& w : watches_)
        w->future.detach(w.get());
}

std::size_t LNFutureWaiter::watch(const ACE_Future<int>& future)
{
    const std::size_t index = watches_.size();
    {
        std::lock_guard<std::mutex> guard(lock_);
        // The flag exists before attach, because attaching a future that is already set calls
        // mark() at once for this index.
        set_.push_back(false);
    }
    watches_.push_back(std::make_unique<Watch>(this, index, future));
    // A future set already calls update() right here.
    watches_.back()->future.attach(watches_.back().get());
    return index;
}

void LNFutureWaiter::mark(std::size_t index)
{
    std::lock_guard<std::mutex> guard(lock_);
    // A repeated update for one index counts once, so setCount_ never exceeds set_.size().
    if (index < set_.size() && !set_[index]) {
        set_[index] = true;
        ++setCount_;
    }
    changed_.notify_all();
}

bool LNFutureWaiter::isSet(std::size_t index) const
{
    std::lock_guard<std::mutex> guard(lock_);
    return index < set_.size() && set_[index];
}

bool LNFutureWaiter::allSet() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return setCount_ == set_.size();
}

bool LNFutureWaiter::waitUntil(std::chrono::steady_clock::time_point deadline) const
{
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_until(guard, deadline, [this] { return setCount_ == set_.size(); });
}
