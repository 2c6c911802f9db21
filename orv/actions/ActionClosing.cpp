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
    bool pause(std::chrono::milliseconds time) override
    {
        const bool never = false;
        return ActionClosing::waitUntil(now() + time, never) != ActionClosing::Woken::Closing;
    }
};

} // namespace

void ActionClosing::raise()
{
    Signal& s = signal();
    std::lock_guard<std::mutex> guard(s.lock);
    s.raised = true;
    s.changed.notify_all();
}

bool ActionClosing::raised()
{
    Signal& s = signal();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.raised;
}

void ActionClosing::reset()
{
    Signal& s = signal();
    std::lock_guard<std::mutex> guard(s.lock);
    s.raised = false;
}

ActionClosing::Woken ActionClosing::waitUntil(std::chrono::steady_clock::time_point deadline, const bool& done)
{
    Signal& s = signal();
    std::unique_lock<std::mutex> guard(s.lock);
    s.changed.wait_until(guard, deadline, [&] { return s.raised || done; });
    if (s.raised)
        return Woken::Closing;
    return done ? Woken::Done : Woken::Deadline;
}

void ActionClosing::finish(bool& done)
{
    Signal& s = signal();
    std::lock_guard<std::mutex> guard(s.lock);
    done = true;
    s.changed.notify_all();
}

ActionClock& ActionClock::real()
{
    static RealClock clock;
    return clock;
}
