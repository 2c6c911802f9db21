/*
 * Keeps one process-wide closing flag behind a mutex and condition variable: raise sets it and
 * wakes every waiter, waitFor sleeps until the flag is set or the limit passes, and reset clears
 * it. The real clock's pauses go through waitFor, so a raised flag ends them early.
 */
#include "actions/ActionClosing.h"

#include <condition_variable>
#include <mutex>

namespace {

struct Signal
{
    std::mutex lock;
    std::condition_variable changed;
    bool raised = false;
};

Signal& signal()
{
    static Signal s;
    return s;
}

class RealClock final : public ActionClock
{
public:
    std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }
    bool pause(std::chrono::milliseconds time) override { return !ActionClosing::waitFor(time); }
};

} // namespace

void ActionClosing::raise()
{
    Signal& s = signal();
    std::lock_guard<std::mutex> guard(s.lock);
    s.raised = true;
    s.changed.notify_all();
}

bool ActionClosing::closing()
{
    Signal& s = signal();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.raised;
}

bool ActionClosing::waitFor(std::chrono::milliseconds limit)
{
    Signal& s = signal();
    std::unique_lock<std::mutex> guard(s.lock);
    // The predicate is checked before sleeping and after each wakeup, so an earlier raise returns
    // true at once and spurious wakeups do not.
    return s.changed.wait_for(guard, limit, [&] { return s.raised; });
}

void ActionClosing::reset()
{
    Signal& s = signal();
    std::lock_guard<std::mutex> guard(s.lock);
    s.raised = false;
}

ActionClock& ActionClock::real()
{
    static RealClock clock;
    return clock;
}
