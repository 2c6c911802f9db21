/*
 * Fixtures for the action tests: ActionHost makes actions through the factory against its own
 * monitor and runs each one to its end, recordsOf filters a snapshot of the shared action log by
 * action name, and failureText reports an LCError's message. FakeDesktop replaces the user-alert
 * sink while it is alive, records each call under a mutex and returns preset answers.
 */
#include "support/ActionRun.h"

#include "common/LCError.h"
#include "project/LNActionFactory.h"

ActionHost::ActionHost()
{
    monitor.setColor(ColorRed);
    monitor.setStatusText("Timed out");
}

ActionHost::~ActionHost() = default;

LNAction* ActionHost::add(int type, const std::string& name, const LNAction::Params& params)
{
    LNAction* a = LNActionFactory::create(type, &monitor);
    a->setName(name);
    for (const auto& [key, value] : params)
        a->setParam(key, value);
    monitor.addAction(a);
    return a;
}

void ActionHost::run(LNAction* action)
{
    // fire starts the run and wait blocks until it has ended, so records and alerts are already in
    // place when run returns.
    action->fire();
    action->wait();
}

std::vector<LCActionRecord> recordsOf(const std::string& actionName)
{
    std::vector<LCActionRecord> out;
    // Matches the ACTION_NAME field in a single snapshot and keeps the log's order, so entries
    // logged later are not seen.
    for (const LCActionRecord& r : LCActionLog::instance()->snapshot())
        if (r.value("ACTION_NAME") == actionName)
            out.push_back(r);
    return out;
}

// Only LCError is caught; any other exception passes through to the test.
std::string failureText(const std::function<void()>& run)
{
    try {
        run();
        return "";
    } catch (const LCError& e) {
        return e.message();
    }
}

FakeDesktop::FakeDesktop(int messageAnswer, int balloonAnswer) : messageAnswer_(messageAnswer), balloonAnswer_(balloonAnswer)
{
    LNUserAlerts::install(this);
}

FakeDesktop::~FakeDesktop()
{
    LNUserAlerts::install(nullptr);
}

int FakeDesktop::showMessage(const std::string& title, const std::string& text, int icon)
{
    std::lock_guard<std::mutex> guard(lock_);
    messages_.push_back({title, text, icon, 0});
    return messageAnswer_;
}

int FakeDesktop::showBalloon(const std::string& title, const std::string& text, int icon, std::int64_t milliseconds)
{
    std::lock_guard<std::mutex> guard(lock_);
    balloons_.push_back({title, text, icon, milliseconds});
    return balloonAnswer_;
}

std::vector<FakeDesktop::Call> FakeDesktop::messages() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return messages_;
}

std::vector<FakeDesktop::Call> FakeDesktop::balloons() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return balloons_;
}
