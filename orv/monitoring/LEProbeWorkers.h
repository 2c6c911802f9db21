// The threads the thread-based checks run on: a check is handed to an idle
// worker, a new worker is started only when none is idle and fewer than the
// cap run, and otherwise the check waits here for the first worker to come
// free. The timer handler keeps at most "max_probe_num" checks running, so
// with that as the cap no check waits long: the worker that hands its slot
// on is about to be free. Workers live until stop(), so a check costs no
// thread creation and no join.
// Threads: post on the engine thread or a worker (under the timer handler's
// lock); stop on the engine thread; the workers run the checks. Owned by
// LEReactorHandler.
// Lock: lock_ guards everything; nothing else is taken under it, and a
// check runs with it released.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

class LEReactorProbe;

class LEProbeWorkers
{
public:
    LEProbeWorkers() = default;
    // stop().
    ~LEProbeWorkers();
    LEProbeWorkers(const LEProbeWorkers&) = delete;
    LEProbeWorkers& operator=(const LEProbeWorkers&) = delete;

    // Runs the probe's svc() on a worker. False when no worker runs and
    // none could be started (nothing was queued).
    bool post(LEReactorProbe* probe, std::size_t cap);
    // Lets the workers finish what is queued, then ends and joins them.
    // Later posts start workers again.
    void stop();

    std::size_t thread_count() const;

private:
    void run();

    mutable std::mutex lock_;
    std::condition_variable ready_;
    std::deque<LEReactorProbe*> queue_;  // not owned
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;  // workers not running a check
    bool stopping_ = false;
};
