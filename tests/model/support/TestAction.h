// An action kind for model tests. Its work is a function the test gives; it
// can count firings without starting threads (for the firing rules), and
// hold its run open until the test lets it go (for runs that overlap).
#pragma once

#include "model/LNAction.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

class TestAction : public LNAction
{
public:
    using Work = std::function<void(TestAction&)>;

    // Owned by the monitor once added; otherwise free it with dispose().
    static TestAction* make(LNMonitor* monitor, Work work = {}, int type = ActionAlertFile);

    // Firings count only; fire() starts no thread.
    void setCountOnly(bool value) { countOnly_ = value; }
    int fired() const { return fired_.load(); }
    int runs() const { return runs_.load(); }

    // While held, a run waits inside execute() until release().
    void hold();
    void release();
    // Waits until a run has entered execute().
    void waitStarted();

    int fire() override;

    // Lets a test see the protected start.
    using LNAction::start;
    // The run's copy of the parameters, from inside its work.
    using LNAction::runParams;

protected:
    TestAction(LNMonitor* monitor, Work work, int type);
    ~TestAction() override = default;
    void execute() override;

private:
    Work work_;
    bool countOnly_ = false;
    std::atomic<int> fired_{0};
    std::atomic<int> runs_{0};
    std::mutex gateLock_;
    std::condition_variable gate_;
    bool held_ = false;
    bool started_ = false;
};
