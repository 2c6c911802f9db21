/*
 * Builds the engine's poller inside an ACE reactor, with a timer heap on TestClock. Dispatching
 * runs on the calling thread.
 */
#include "support/TestReactor.h"

#include "support/TestClock.h"

#include "monitoring/LEEnginePoller.h"
#include "monitoring/LETimerHeap.h"

TestReactor::TestReactor()
{
    // Timers read TestClock::now, so TestClock::advance makes them due.
    auto* timers = new LETimerHeap(ACE_FPointer_Time_Policy(&TestClock::now));
    timers_.reset(timers);
    reactor_ = std::make_unique<ACE_Reactor>(new LEEnginePoller(1024, timers), true);
}

TestReactor::~TestReactor()
{
    // The reactor, and the poller it owns, go before the timer heap they use.
    reactor_.reset();
}

void TestReactor::runOnce()
{
    // The first round waits up to 10 ms. The following rounds use a zero wait while events keep
    // being dispatched, which drains everything ready.
    ACE_Time_Value wait(0, 10000);
    int r = reactor_->handle_events(wait);
    while (r > 0) {
        ACE_Time_Value none = ACE_Time_Value::zero;
        r = reactor_->handle_events(none);
    }
}

bool TestReactor::runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        runOnce();
    }
    return true;
}
