#include "monitoring/LEProbeWorkers.h"

#include "monitoring/LEIcmpSockets.h"
#include "monitoring/LEReactorProbe.h"

#include <ace/Log_Msg.h>

#include <algorithm>
#include <system_error>

namespace {

// The workers the calling thread is one of, if any.
thread_local const LEProbeWorkers* ownWorkers = nullptr;

} // namespace

LEProbeWorkers::LEProbeWorkers() = default;

LEProbeWorkers::~LEProbeWorkers()
{
    stop();
}

bool LEProbeWorkers::start_worker()
{
    try {
        threads_.emplace_back([this] { run(); });
    } catch (const std::system_error& e) {
        ACE_ERROR((LM_ERROR, ACE_TEXT("LEProbeWorkers: no thread for a check: %C\n"), e.what()));
        return false;
    }
    // Idle from now on, not from when it first runs: a thread slow to start
    // must not make the next check start yet another.
    ++idle_;
    return true;
}

bool LEProbeWorkers::post(LEReactorProbe* probe, std::size_t cap)
{
    std::lock_guard<std::mutex> guard(lock_);
    // Only while the engine stops, when no check is due any more.
    if (stopping_)
        return false;
    const Clock::time_point now = Clock::now();
    if (ownWorkers == this) {
        // A worker hands a check on only as its own check ends: it comes
        // back for the queue's next one itself, so nobody is woken and no
        // thread started for the hand-over.
        queue_.push_back({probe, now});
        return true;
    }
    cap_ = cap;
    if (idle_ <= queue_.size() && threads_.size() < std::min(cap, kEager)) {
        if (!start_worker() && threads_.empty())
            return false;
    }
    // Workers beyond the first few are the watcher's to start.
    if (!watcher_.joinable() && threads_.size() >= kEager && threads_.size() < cap) {
        try {
            watcher_ = std::thread([this] { watch(); });
        } catch (const std::system_error& e) {
            ACE_ERROR((LM_ERROR, ACE_TEXT("LEProbeWorkers: no thread to watch the queue: %C\n"), e.what()));
        }
    }
    queue_.push_back({probe, now});
    wake_for_queue();
    // A watcher with a wait of its own under way wakes by itself.
    if (watcherIdle_)
        watch_.notify_one();
    return true;
}

void LEProbeWorkers::wake_for_queue()
{
    // A worker awake between two checks, or woken and on its way, takes the
    // next one without being woken, and waking one is a system call: a
    // sleeping worker is woken only when those have more checks before them
    // than they are. Only while a watcher runs, which wakes one when the
    // queue stalls, may they have a few each: a check that blocks could
    // otherwise hold back those queued behind it for good.
    const std::size_t free = idle_ - sleeping_ + waking_;
    const std::size_t share = watcher_.joinable() ? kShare : 1;
    if (sleeping_ > waking_ && queue_.size() > free * share) {
        ++waking_;
        ready_.notify_one();
    }
}

LEProbeWorkers::StallStep LEProbeWorkers::stall_step(std::size_t sleeping, std::size_t idle, std::size_t threads,
                                                      std::size_t cap)
{
    if (sleeping > 0)
        return StallStep::WakeOne;
    // A worker that is neither in a check nor asleep has been started and
    // has not run yet: on a busy machine a thread can take longer than
    // kPatience to come up, and starting one more each time only adds
    // threads that queue for the lock and the processors. Only checks that
    // hold every worker call for another.
    if (idle > 0 || threads >= cap)
        return StallStep::Wait;
    return StallStep::StartOne;
}

void LEProbeWorkers::watch()
{
    std::unique_lock<std::mutex> guard(lock_);
    while (!stopping_) {
        if (queue_.empty()) {
            watcherIdle_ = true;
            watch_.wait(guard);
            watcherIdle_ = false;
            continue;
        }
        // Workers take a check every few microseconds while checks are
        // quick; only when none has taken one for a while are they all held
        // by slow ones (or asleep while the awake ones are held).
        const Clock::time_point due = std::max(taken_, queue_.front().since) + kPatience;
        if (Clock::now() < due) {
            watch_.wait_until(guard, due);
            continue;
        }
        const StallStep step = stall_step(sleeping_, idle_, threads_.size(), cap_);
        if (step == StallStep::WakeOne) {
            // Whoever was woken last has not come: wake one regardless.
            waking_ = std::min(waking_ + 1, sleeping_);
            ready_.notify_one();
        } else if (step == StallStep::Wait || !start_worker()) {
            watch_.wait_for(guard, kPatience);
            continue;
        }
        // The woken or new worker takes the head; look again after that.
        taken_ = Clock::now();
    }
}

void LEProbeWorkers::stop()
{
    std::vector<std::thread> threads;
    std::thread watcher;
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
        threads.swap(threads_);
        watcher.swap(watcher_);
    }
    ready_.notify_all();
    watch_.notify_all();
    if (watcher.joinable())
        watcher.join();
    for (std::thread& t : threads)
        t.join();
    std::lock_guard<std::mutex> guard(lock_);
    idle_ = 0;
    waking_ = 0;
    stopping_ = false;
}

std::size_t LEProbeWorkers::thread_count() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return threads_.size();
}

std::size_t LEProbeWorkers::idle_count() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return idle_;
}

void LEProbeWorkers::run()
{
    ownWorkers = this;
    // The ICMP sockets this worker's checks keep, closed as it ends.
    LEIcmpSockets sockets;
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        while (queue_.empty() && !stopping_) {
            ++sleeping_;
            ready_.wait(guard);
            --sleeping_;
            if (waking_ > 0)
                --waking_;
        }
        if (queue_.empty())
            return;
        --idle_;
        taken_ = Clock::now();
        LEReactorProbe* probe = queue_.front().probe;
        queue_.pop_front();
        guard.unlock();
        // The probe may be deleted the moment its check has ended, so it is
        // not touched after svc() returns.
        probe->svc();
        guard.lock();
        ++idle_;
    }
}
