/*
 * Gives the one process-wide real clock: steady time, and pauses whose result is the negation of
 * LNAction::waitForClosing for that time.
 */
#include "actions/ActionClock.h"

#include "model/LNAction.h"

namespace {

class RealClock final : public ActionClock
{
public:
    std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }
    bool pause(std::chrono::milliseconds time) override { return !LNAction::waitForClosing(time); }
};

} // namespace

ActionClock& ActionClock::real()
{
    static RealClock clock;
    return clock;
}
