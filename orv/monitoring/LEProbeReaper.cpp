/*
 * Keeps the probes handed over while their checks still run and deletes each on one lazily started
 * thread once its check has ended. take queues a probe and arms its end notice to wake run. run
 * moves ended probes from entries_ to reaping_, deletes them outside lock_, then tells the waiters
 * whose monitor has no probe left in either list. close and close_for set closing_, after which
 * run ends once entries_ is empty and every waiter has been told.
 */
#include "monitoring/LEProbeReaper.h"

#include "monitoring/LEReactorProbe.h"

#include <ace/Log_Msg.h>

#include <algorithm>
#include <iterator>
#include <system_error>

LEProbeReaper::LEProbeReaper() = default;

LEProbeReaper::~LEProbeReaper()
{
    close();
}

void LEProbeReaper::reap(Entry& entry)
{
    // The kind's members must outlive its check, so the join comes before
    // any destructor runs; the check has ended, so it returns at once.
    entry.probe->join();
    entry.probe.reset();
}

// A probe being deleted outside the lock still counts through reaping_, so a waiter is not told
// before its deletion has finished.
bool LEProbeReaper::holds(const void* monitor) const
{
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.monitor == monitor; }) ||
           std::find(reaping_.begin(), reaping_.end(), monitor) != reaping_.end();
}

std::vector<LEProbeReaper::Waiter> LEProbeReaper::released()
{
    std::vector<Waiter> told;
    // Held waiters stay at the front in their order, and the released ones end up in the tail,
    // which is moved out.
    const auto it = std::stable_partition(waiters_.begin(), waiters_.end(),
                                          [&](const Waiter& w) { return holds(w.monitor); });
    std::move(it, waiters_.end(), std::back_inserter(told));
    waiters_.erase(it, waiters_.end());
    return told;
}

void LEProbeReaper::take(const void* monitor, std::unique_ptr<LEReactorProbe> probe)
{
    LEReactorProbe* raw = probe.get();
    {
        std::lock_guard<std::mutex> guard(lock_);
        // The thread starts on the first take. Once closing_ is set, none starts, and probes are
        // reaped on the caller's thread.
        if (!started_ && !closing_) {
            try {
                thread_ = std::thread([this] { run(); });
                started_ = true;
            } catch (const std::system_error&) {
                ACE_ERROR((LM_ERROR, ACE_TEXT("LEProbeReaper: no thread; the engine waits for the check\n")));
            }
        }
        if (started_ && !closing_) {
            entries_.push_back(Entry{monitor, std::move(probe)});
            // Set under lock_: the reaper cannot miss an end that comes
            // between its look at busy() and its wait.
            raw->set_end_notice([this] {
                std::lock_guard<std::mutex> g(lock_);
                changed_.notify_all();
            });
        }
    }
    // The probe is still owned here only when it was not queued, because no thread runs or a close
    // has begun.
    if (probe) {
        // No reaper thread (none could be had, or it has closed): here.
        Entry here{monitor, std::move(probe)};
        reap(here);
        return;
    }
    // Wakes run so that it looks at the new entry at once.
    changed_.notify_all();
}

void LEProbeReaper::when_released(const void* monitor, Done done)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (holds(monitor)) {
            waiters_.push_back(Waiter{monitor, std::move(done)});
            return;
        }
    }
    // done runs with lock_ released, so it may call back into the reaper.
    if (done)
        done();
}

std::size_t LEProbeReaper::pending(const void* monitor) const
{
    std::lock_guard<std::mutex> guard(lock_);
    if (monitor == nullptr)
        return entries_.size() + reaping_.size();
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.monitor == monitor; }) +
        std::count(reaping_.begin(), reaping_.end(), monitor));
}

bool LEProbeReaper::drained() const
{
    return entries_.empty() && reaping_.empty() && waiters_.empty();
}

void LEProbeReaper::close()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        closing_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
    // Without a thread nothing was ever held back; with one, run told every
    // waiter before it ended. Any left (none) go now rather than never.
    std::vector<Waiter> left;
    {
        std::lock_guard<std::mutex> guard(lock_);
        left.swap(waiters_);
    }
    for (Waiter& w : left)
        if (w.done)
            w.done();
}

bool LEProbeReaper::close_for(std::chrono::milliseconds limit)
{
    {
        std::unique_lock<std::mutex> guard(lock_);
        closing_ = true;
        changed_.notify_all();
        // !started_ covers a reaper that never had a thread. On a timeout, closing_ stays set, so
        // run still ends once the last check has ended.
        if (!drained_.wait_for(guard, limit, [&] { return !started_ || drained(); }))
            return false;
    }
    close();
    return true;
}

void LEProbeReaper::run()
{
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        std::vector<Entry> ended;
        // partition puts busy probes first. Each ended one goes to reaping_ before leaving
        // entries_, so holds() never misses its monitor.
        changed_.wait(guard, [&] {
            const auto it = std::partition(entries_.begin(), entries_.end(),
                                           [](const Entry& e) { return e.probe->busy(); });
            for (auto e = it; e != entries_.end(); ++e) {
                reaping_.push_back(e->monitor);
                ended.push_back(std::move(*e));
            }
            entries_.erase(it, entries_.end());
            return !ended.empty() || (closing_ && entries_.empty());
        });
        // Nothing ended, so the wait returned only because closing_ is set and entries_ is empty:
        // this is the last round.
        const bool last = ended.empty();
        guard.unlock();
        for (Entry& e : ended)
            reap(e);
        guard.lock();
        for (const Entry& e : ended)
            reaping_.erase(std::find(reaping_.begin(), reaping_.end(), e.monitor));
        std::vector<Waiter> told = released();
        if (!told.empty()) {
            guard.unlock();
            for (Waiter& w : told)
                if (w.done)
                    w.done();
            guard.lock();
        }
        // Lets close_for recheck drained() after every round.
        drained_.notify_all();
        if (last)
            return;
    }
}
