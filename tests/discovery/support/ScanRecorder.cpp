/*
 * Records each progress notice and result as an Event under lock_, then wakes any waiter; the test
 * thread either copies the events or blocks until a predicate over them holds.
 */
#include "ScanRecorder.h"

void ScanRecorder::scanProgress(const std::string& text, long value)
{
    {
        std::lock_guard guard(lock_);
        Event e;
        e.progress = true;
        e.text = text;
        e.value = value;
        events_.push_back(std::move(e));
    }
    // Notifying after the guard's scope ends lets a woken waiter take lock_ at once.
    changed_.notify_all();
}

void ScanRecorder::scanResult(std::unique_ptr<LSIPResult> result)
{
    {
        std::lock_guard guard(lock_);
        Event e;
        e.text = result->ip;
        // Copies the result, so the record outlives the unique_ptr, which is destroyed on return.
        e.result = *result;
        events_.push_back(std::move(e));
    }
    changed_.notify_all();
}

std::vector<ScanRecorder::Event> ScanRecorder::events() const
{
    std::lock_guard guard(lock_);
    return events_;
}

bool ScanRecorder::waitFor(const std::function<bool(const std::vector<Event>&)>& done,
                           std::chrono::milliseconds limit) const
{
    std::unique_lock guard(lock_);
    // The predicate runs under lock_ before the first wait and on each wakeup; false means it
    // still failed when limit ran out.
    return changed_.wait_for(guard, limit, [&] { return done(events_); });
}

bool ScanRecorder::waitForFinalResults(std::size_t n) const
{
    return waitFor([n](const std::vector<Event>& events) { return finalResults(events).size() >= n; });
}

std::vector<LSIPResult> ScanRecorder::finalResults(const std::vector<Event>& events)
{
    std::vector<LSIPResult> results;
    for (const Event& e : events)
        if (!e.progress && !e.result.interim)
            results.push_back(e.result);
    return results;
}
