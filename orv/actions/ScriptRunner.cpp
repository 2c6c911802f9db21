#include "actions/ScriptRunner.h"

#include "actions/ActionClosing.h"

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
    ActionClosing::finish(done_);
    thread_.join();
}

void ScriptWatchdog::watch(std::chrono::milliseconds timeout)
{
    const bool limited = timeout.count() > 0;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Without a limit the wait is renewed each day: a far deadline is
        // no safe argument for every clock implementation.
        const auto until = limited ? deadline : std::chrono::steady_clock::now() + std::chrono::hours(24);
        const ActionClosing::Woken woken = ActionClosing::waitUntil(until, done_);
        if (woken == ActionClosing::Woken::Done)
            return;
        if (woken == ActionClosing::Woken::Deadline && !limited)
            continue;
        // Set before the interrupt, so the run's thread reads it once the
        // evaluation the interrupt ended has returned.
        fired_ = woken == ActionClosing::Woken::Closing ? ScriptOutcome::Closing : ScriptOutcome::TimedOut;
        interrupt_();
        return;
    }
}
