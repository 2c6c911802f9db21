/*
 * Keeps every message posted, under one mutex, and wakes any waiter through the condition
 * variable. Readers get copies made under the lock. waitUntil calls its condition without the lock
 * held and checks it again after each post, or at least every 50 ms, until its deadline.
 */
#include "support/RecordingSink.h"

void RecordingSink::post(const LEMessage& message)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        messages_.push_back(message);
    }
    // Notifies after the lock is released, so a woken waiter does not block on it.
    posted_.notify_all();
}

std::vector<LEMessage> RecordingSink::messages() const
{
    std::lock_guard<std::mutex> guard(lock_);
    // Returns a copy, so the caller reads it with no lock held.
    return messages_;
}

std::vector<LEMessage> RecordingSink::messagesFor(int monitorId) const
{
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<LEMessage> list;
    for (const LEMessage& m : messages_)
        if (m.monitorId == monitorId || m.elementId == monitorId)
            list.push_back(m);
    return list;
}

int RecordingSink::count(int message, const std::string& text, int monitorId) const
{
    std::lock_guard<std::mutex> guard(lock_);
    int n = 0;
    for (const LEMessage& m : messages_)
        if (m.message == message && text == m.text && (monitorId == -1 || m.monitorId == monitorId))
            ++n;
    return n;
}

void RecordingSink::clear()
{
    std::lock_guard<std::mutex> guard(lock_);
    messages_.clear();
}

bool RecordingSink::waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) const
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        // done() may call count() or messages(), which take lock_. Calling it with the lock held
        // would deadlock on the non-recursive mutex.
        guard.unlock();
        const bool ok = done();
        guard.lock();
        if (ok)
            return true;
        // Woken by the next message; the short slice covers a condition that
        // turned true between the look and the wait.
        if (posted_.wait_until(guard, std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(50)))
                == std::cv_status::timeout
            && std::chrono::steady_clock::now() >= deadline) {
            // A last look after the deadline covers a condition that became true during the final
            // wait.
            guard.unlock();
            return done();
        }
    }
}

bool RecordingSink::waitFor(int message, const std::string& text, int monitorId, int times) const
{
    // Waits until at least `times` matching messages have been posted, for example 2 for a message
    // expected twice.
    return waitUntil([&] { return count(message, text, monitorId) >= times; });
}
