/*
 * Collects LEMessage values posted from any thread and lets a test copy them, count matches, clear
 * them, or wait until a condition holds. Every member works under the one mutex lock_. post
 * signals posted_, and waitUntil sleeps on posted_ between checks.
 */
#include "ProbeSink.h"

void ProbeSink::post(const LEMessage& message)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        messages_.push_back(message);
    }
    // Notifies after the lock is released, so a woken waiter can take it at once.
    posted_.notify_all();
}

std::vector<LEMessage> ProbeSink::messages() const
{
    std::lock_guard<std::mutex> guard(lock_);
    // Returns a copy, so the caller can walk it while other threads keep posting.
    return messages_;
}

// Text must match exactly. A monitorId of -1 matches messages from any monitor.
int ProbeSink::count(int message, const std::string& text, int monitorId) const
{
    std::lock_guard<std::mutex> guard(lock_);
    int n = 0;
    for (const LEMessage& m : messages_)
        if (m.message == message && text == m.text && (monitorId == -1 || m.monitorId == monitorId))
            ++n;
    return n;
}

void ProbeSink::clear()
{
    std::lock_guard<std::mutex> guard(lock_);
    messages_.clear();
}

// done() is always called with the lock released, so it may call messages() or count() without
// deadlocking on the non-recursive mutex.
bool ProbeSink::waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) const
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        guard.unlock();
        if (done())
            return true;
        guard.lock();
        // Once the deadline has passed, done() gets one last check, so a condition that turned
        // true at the very end still returns true.
        if (std::chrono::steady_clock::now() >= deadline) {
            guard.unlock();
            return done();
        }
        // Woken by the next message; the short slice covers a condition
        // that turned true without one.
        posted_.wait_until(guard, std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(20)));
    }
}
