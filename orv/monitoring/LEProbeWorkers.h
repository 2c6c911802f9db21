// The threads the thread-based checks run on: a check is handed to an idle
// worker; when none is idle a new worker is started at once while fewer
// than kEager run, and beyond that (up to the cap) only once no worker
// has taken a check for kPatience while every worker is in a check, which a
// watcher thread notices. Quick checks
// (a file's existence, an echo on loopback) thus share a few threads, and
// checks that block for seconds still get up to the cap. The timer handler
// keeps at most "max_probe_num" checks running, the cap. Workers live until
// stop(), so a check costs no thread creation and no join.
// Threads: post on the engine thread or a worker (under the timer handler's
// lock); stop on the engine thread; the workers run the checks; the watcher
// starts workers. Owned by LEReactorHandler.
// Lock: lock_ guards everything; nothing else is taken under it, and a
// check runs with it released.
#pragma once

#include <chrono>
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
    // Workers started without waiting. Quick checks run best on few
    // threads: more only contend for the locks a check's start and end take.
    static constexpr std::size_t kEager = 4;
    // How long the queue may see no worker take a check before another
    // worker is woken or started.
    static constexpr std::chrono::milliseconds kPatience{2};
    // Queued checks per worker awake between checks before a sleeping one
    // is woken.
    static constexpr std::size_t kShare = 4;

    LEProbeWorkers();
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

    // What the watcher does when the queue's head has waited kPatience:
    // wake a sleeping worker, start another (only while every worker is in
    // a check, none still starting, and below the cap), or wait.
    enum class StallStep { WakeOne, StartOne, Wait };
    static StallStep stall_step(std::size_t sleeping, std::size_t idle, std::size_t threads, std::size_t cap);

    std::size_t thread_count() const;
    // Workers back from their last check and free for the next.
    std::size_t idle_count() const;

private:
    using Clock = std::chrono::steady_clock;
    struct Queued
    {
        LEReactorProbe* probe;  // not owned
        Clock::time_point since;
    };

    void run();
    void watch();
    // Under lock_; false when the thread could not be had.
    bool start_worker();
    // Under lock_: wakes a sleeping worker when the queue needs one.
    void wake_for_queue();

    mutable std::mutex lock_;
    std::condition_variable ready_;  // a check is queued, or stop
    std::condition_variable watch_;  // the watcher may have work
    std::deque<Queued> queue_;
    std::vector<std::thread> threads_;
    std::thread watcher_;
    std::size_t idle_ = 0;  // workers not running a check
    std::size_t sleeping_ = 0;  // workers waiting on ready_
    std::size_t waking_ = 0;    // of those, woken and not yet running
    Clock::time_point taken_;   // when a worker last took a check
    std::size_t cap_ = 0;   // the cap of the latest post
    bool watcherIdle_ = false;  // the watcher waits for a queued check
    bool stopping_ = false;
};
