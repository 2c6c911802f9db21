// The program's closing signal as the waiting action runs see it, and the
// clock of their waits: raised once when the main window begins to end, it
// cuts every pause short and interrupts running scripts, so no run holds up
// the wait for the action threads. Any thread. Lock: one process-wide mutex
// inside, a leaf.
#pragma once

#include <chrono>

class ActionClosing
{
public:
    static void raise();
    static bool closing();
    // Waits up to `limit`; true as soon as the program is closing.
    static bool waitFor(std::chrono::milliseconds limit);
    // Tests only: a program never opens again once it closes.
    static void reset();
};

// The time and the pauses of a run's waits; tests set their own.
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
