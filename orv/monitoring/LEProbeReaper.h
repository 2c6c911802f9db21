// Joins and deletes the probes the reactor factory has let go while their
// checks still ran, so the engine thread never waits for a check: a removed,
// refreshed or re-kinded monitor's probe is asked to stop, handed over here
// under its monitor, and deleted on the reaper's own joinable thread once
// its check has ended.
// It alone decides when a monitor's removal ends: whatever waits for one
// (when_released) is told once no probe of that monitor is left here, so
// one let go by an earlier stop, edit or kind change counts as much as the
// one the removal itself let go.
// Threads: take, when_released, pending and close on the engine thread; the
// probes' end notices on their own threads; run on the reaper's own thread,
// which close joins. Owned by LEReactorFactory, whose timer handler must
// outlive it (a check reports its end there); when a close cannot wait for
// every check, the factory keeps both for as long as the checks run.
// Lock: lock_ guards entries_, waiters_, reaping_, started_ and closing_. Order: lock_
// before a probe's lock (busy()); a probe calls its end notice with no lock
// of its own held; a waiter's `done` runs with lock_ released.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class LEReactorProbe;

class LEProbeReaper
{
public:
    using Done = std::function<void()>;

    LEProbeReaper();
    // close().
    ~LEProbeReaper();
    LEProbeReaper(const LEProbeReaper&) = delete;
    LEProbeReaper& operator=(const LEProbeReaper&) = delete;

    // Takes a probe of `monitor` (a key, never dereferenced) that has been
    // asked to stop; once its check has ended it is joined and deleted on
    // the reaper's thread. Without a thread for the reaper it is done here,
    // waiting.
    void take(const void* monitor, std::unique_ptr<LEReactorProbe> probe);
    // `done` runs once no probe of `monitor` is left here: at once on this
    // thread when there is none, else on the reaper's thread after the last
    // one is deleted.
    void when_released(const void* monitor, Done done);
    // Probes taken and not yet deleted (of `monitor` only, when given).
    std::size_t pending(const void* monitor = nullptr) const;
    // Waits until every probe taken is deleted and every waiter told, then
    // ends the thread.
    void close();
    // The same, waiting at most `limit`: false when a check still runs. The
    // thread then goes on by itself, deletes the rest as their checks end
    // and ends; the reaper must live until pending() is 0 (close() then
    // returns at once).
    bool close_for(std::chrono::milliseconds limit);

private:
    void run();
    bool drained() const;  // lock_ held
    struct Entry
    {
        const void* monitor;
        std::unique_ptr<LEReactorProbe> probe;
    };
    struct Waiter
    {
        const void* monitor;
        Done done;
    };
    static void reap(Entry& entry);
    bool holds(const void* monitor) const;  // lock_ held
    // The waiters whose monitors have no probe left here, taken out.
    std::vector<Waiter> released();  // lock_ held

    mutable std::mutex lock_;
    std::condition_variable changed_;
    // The thread has finished a round: probes deleted, waiters told.
    std::condition_variable drained_;
    std::thread thread_;
    std::vector<Entry> entries_;  // guarded by lock_
    std::vector<Waiter> waiters_;  // guarded by lock_
    // The monitors of the probes being deleted outside the lock, one each.
    std::vector<const void*> reaping_;  // guarded by lock_
    bool started_ = false;        // guarded by lock_
    bool closing_ = false;        // guarded by lock_
};
