// The engine's kind of reactor on the test's own thread, with its timers on the
// test clock, for tests of the stream and the handlers without the engine.
#pragma once

#include <ace/Reactor.h>

#include <chrono>
#include <functional>
#include <memory>

#include <ace/Timer_Queuefwd.h>

class TestReactor
{
public:
    TestReactor();
    ~TestReactor();

    ACE_Reactor* reactor() { return reactor_.get(); }
    // Dispatches events until `done` holds; false when the limit passed first.
    // The default limit only ends a test that hangs: a sanitized build on a
    // busy machine may take tens of seconds over a large reply.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(300));
    // Dispatches for one short round (what is ready now, plus timers due).
    void runOnce();

private:
    std::unique_ptr<ACE_Timer_Queue> timers_;
    std::unique_ptr<ACE_Reactor> reactor_;
};
