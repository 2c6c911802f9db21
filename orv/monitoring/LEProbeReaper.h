// Joins and deletes the probes the reactor factory has let go while their
// checks still ran, so the engine thread never waits for a check: a removed
// or refreshed monitor's probe is asked to stop, handed over here, and
// deleted on the reaper's own joinable thread once its check has ended;
// then whatever waits for the removal is told.
// Threads: take, pending and close on the engine thread; the probes' end
// notices on their own threads; svc on the reaper's thread. Owned by
// LEReactorFactory, whose timer handler must outlive it (a check reports
// its end there).
// Lock: lock_ guards entries_ and closing_. Order: lock_ before a probe's
// lock (busy()); a probe calls its end notice with no lock of its own held.
#pragma once

#include <ace/Task.h>

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class LEReactorProbe;

class LEProbeReaper : public ACE_Task_Base
{
public:
    using Done = std::function<void()>;

    LEProbeReaper();
    // close().
    ~LEProbeReaper() override;
    LEProbeReaper(const LEProbeReaper&) = delete;
    LEProbeReaper& operator=(const LEProbeReaper&) = delete;

    // Takes a probe that has been asked to stop; once its check has ended it
    // is joined and deleted, then `done` (may be empty) runs, on the reaper's
    // thread. Without a thread for the reaper it is done here, waiting.
    void take(std::unique_ptr<LEReactorProbe> probe, Done done);
    // Probes taken and not yet deleted.
    std::size_t pending() const;
    // Waits until every probe taken is deleted, then ends the thread.
    void close();

    int svc() override;

private:
    struct Entry
    {
        std::unique_ptr<LEReactorProbe> probe;
        Done done;
    };
    static void reap(Entry& entry);

    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Entry> entries_;  // guarded by lock_
    bool started_ = false;        // guarded by lock_
    bool closing_ = false;        // guarded by lock_
};
