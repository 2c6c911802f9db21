// The script engine the run-script action hands its code to, behind an
// interface so that this library builds without Qt: the windows install an
// implementation at start (JScript on QJSEngine); until then there is none.
// run() is called on the action's thread; install() on the GUI thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

struct ScriptOutcome
{
    enum Kind {
        Done,
        Failed,    // a syntax or run-time error: message and line
        TimedOut,
        Closing,   // the program began to end
    };
    Kind kind = Done;
    std::string message;
    int line = 0;
};

class ScriptRunner
{
public:
    virtual ~ScriptRunner() = default;

    // Adds `source` as the code of a fresh engine, then evaluates `main`,
    // on the calling thread. `timeout` of 0 or less: no limit. Returns when
    // the evaluation ends, fails, outlasts the time-out or the program
    // begins to close (LNAction::raiseClosing).
    virtual ScriptOutcome run(const std::string& source, const std::string& main,
                              std::chrono::milliseconds timeout) = 0;

    // The installed runner, or null. Shared, so a run keeps it alive while
    // the windows replace it.
    static std::shared_ptr<ScriptRunner> installed();
    static void install(std::shared_ptr<ScriptRunner> runner);
};

// Watches one script run from a thread of its own: calls `interrupt` once
// when the time-out passes or the program begins to close (noticed within
// a quarter of a second), and tells which it was. Made on the run's thread
// right before the evaluation; its destructor ends and joins the watching
// thread at once, so `interrupt` is never called after it. Lock: lock_, a
// leaf.
class ScriptWatchdog
{
public:
    ScriptWatchdog(std::chrono::milliseconds timeout, std::function<void()> interrupt);
    ~ScriptWatchdog();
    ScriptWatchdog(const ScriptWatchdog&) = delete;
    ScriptWatchdog& operator=(const ScriptWatchdog&) = delete;

    // What ended the run, once the evaluation has returned.
    bool timedOut() const { return fired_ == ScriptOutcome::TimedOut; }
    bool closing() const { return fired_ == ScriptOutcome::Closing; }

private:
    void watch(std::chrono::milliseconds timeout);

    std::function<void()> interrupt_;
    std::mutex lock_;
    std::condition_variable ended_;
    bool done_ = false;  // guarded by lock_
    std::atomic<ScriptOutcome::Kind> fired_{ScriptOutcome::Done};
    std::thread thread_;
};
