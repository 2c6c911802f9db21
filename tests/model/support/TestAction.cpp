#include "support/TestAction.h"

TestAction* TestAction::make(LNMonitor* monitor, Work work, int type)
{
    return new TestAction(monitor, std::move(work), type);
}

TestAction::TestAction(LNMonitor* monitor, Work work, int type) : LNAction(monitor, type), work_(std::move(work)) {}

void TestAction::hold()
{
    std::lock_guard<std::mutex> guard(gateLock_);
    held_ = true;
    started_ = false;
}

void TestAction::release()
{
    // Notify under the lock: once it is released the run may end and free
    // the action, so nothing of it may be touched after.
    std::lock_guard<std::mutex> guard(gateLock_);
    held_ = false;
    gate_.notify_all();
}

void TestAction::waitStarted()
{
    std::unique_lock<std::mutex> guard(gateLock_);
    gate_.wait(guard, [this] { return started_; });
}

int TestAction::fire()
{
    ++fired_;
    return countOnly_ ? 0 : LNAction::fire();
}

void TestAction::execute()
{
    ++runs_;
    {
        std::unique_lock<std::mutex> guard(gateLock_);
        started_ = true;
        gate_.notify_all();
        gate_.wait(guard, [this] { return !held_; });
    }
    if (work_)
        work_(*this);
}
