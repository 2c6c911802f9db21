#include "actions/ScriptRunner.h"

#include "actions/ActionClock.h"
#include "model/LNAction.h"

#include <algorithm>

#include <mutex>

namespace {

std::mutex& runnerLock()
{
    static std::mutex lock;
    return lock;
}

std::shared_ptr<ScriptRunner>& runner()
{
    static std::shared_ptr<ScriptRunner> r;  // guarded by runnerLock()
    return r;
}

} // namespace

std::shared_ptr<ScriptRunner> ScriptRunner::installed()
{
    std::lock_guard<std::mutex> guard(runnerLock());
    return runner();
}

void ScriptRunner::install(std::shared_ptr<ScriptRunner> r)
{
    std::lock_guard<std::mutex> guard(runnerLock());
    runner() = std::move(r);
}

ScriptWatchdog::ScriptWatchdog(std::chrono::milliseconds timeout, std::function<void()> interrupt)
    : interrupt_(std::move(interrupt)), thread_(&ScriptWatchdog::watch, this, timeout)
{
}

ScriptWatchdog::~ScriptWatchdog()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        done_ = true;
    }
    ended_.notify_all();
    thread_.join();
}

void ScriptWatchdog::watch(std::chrono::milliseconds timeout)
{
    // The closing signal is asked at this pace; the run's end wakes the
    // watchdog at once.
    const std::chrono::milliseconds kClosingPoll(250);
    const bool limited = timeout.count() > 0;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        if (done_)
            return;
        if (LNAction::closing()) {
            fired_ = ScriptOutcome::Closing;
            break;
        }
        const auto now = std::chrono::steady_clock::now();
        if (limited && now >= deadline) {
            fired_ = ScriptOutcome::TimedOut;
            break;
        }
        const auto until = limited ? std::min(deadline, now + kClosingPoll) : now + kClosingPoll;
        ended_.wait_until(guard, until, [&] { return done_; });
    }
    // fired_ is set before the interrupt, so the run's thread reads it once
    // the evaluation the interrupt ended has returned.
    guard.unlock();
    interrupt_();
}
