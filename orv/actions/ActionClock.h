// The time and the pauses of the waiting action runs (restarts), which the
// program's closing signal (LNAction::raiseClosing) cuts short. Any thread.
#pragma once

#include <chrono>

// Tests set their own.
class ActionClock
{
public:
    virtual ~ActionClock() = default;
    virtual std::chrono::steady_clock::time_point now() = 0;
    // Pauses for the time; false when the program began to close.
    virtual bool pause(std::chrono::milliseconds time) = 0;

    // The steady clock, with pauses that the closing signal ends.
    static ActionClock& real();
};
