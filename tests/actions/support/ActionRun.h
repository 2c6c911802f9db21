// Helpers of the action tests: a monitor on a device that fires actions, a
// fake desktop that records what the alert kinds ask of it, and the records
// an action left in the action log. Test thread, except the fake's answers.
#pragma once

#include "logs/LCActionLog.h"
#include "model/LNAction.h"
#include "model/LNDevice.h"
#include "model/LNMonitor.h"
#include "model/LNUserAlerts.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

// A red monitor "web01" on device "srv" (127.0.0.1) with status "Timed out".
struct ActionHost
{
    ActionHost();
    ~ActionHost();
    // Makes an action of the kind through the factory, named `name` with the
    // parameters, and gives it to the monitor.
    LNAction* add(int type, const std::string& name, const LNAction::Params& params);
    // Fires it and waits until its run has ended.
    void run(LNAction* action);

    LNDevice device{2, nullptr, "srv", "127.0.0.1"};
    LNMonitor monitor{3, &device, "web01", MonitorHttp, 60};
};

std::vector<LCActionRecord> recordsOf(const std::string& actionName);

// "" when `run` ends normally, else the text of the LCError it threw.
std::string failureText(const std::function<void()>& run);

// Installed for its lifetime; answers with the results it was given.
class FakeDesktop : public LNUserAlerts
{
public:
    struct Call
    {
        std::string title, text;
        int icon = 0;
        std::int64_t milliseconds = 0;
    };

    FakeDesktop(int messageAnswer = MessageClosed, int balloonAnswer = BalloonShown);
    ~FakeDesktop() override;

    int showMessage(const std::string& title, const std::string& text, int icon) override;
    int showBalloon(const std::string& title, const std::string& text, int icon, std::int64_t milliseconds) override;

    std::vector<Call> messages() const;
    std::vector<Call> balloons() const;

private:
    mutable std::mutex lock_;
    int messageAnswer_, balloonAnswer_;
    std::vector<Call> messages_, balloons_;
};
