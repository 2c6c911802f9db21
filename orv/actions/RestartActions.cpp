#include "actions/RestartActions.h"

#include "common/LCError.h"
#include "common/LCUtils.h"
#include "model/LNActionNumbers.h"
#include "model/LNActionSource.h"
#include "platform/SambaNet.h"
#include "platform/SystemdControl.h"
#include "platform/SystemdServiceState.h"

#include <algorithm>
#include <stdexcept>

namespace {

// The systemd unit's state in the service control manager's words, and
// "failed" for a unit whose last run failed and that has no job to change
// that (a start job already queued may still bring it up).
std::string stateOfUnit(const platform::UnitStatus& status)
{
    const std::string& active = status.activeState;
    if (active == "active" || active == "reloading")
        return "running";
    if (active == "inactive")
        return "stopped";
    if (active == "failed")
        return status.jobQueued ? "start pending" : "failed";
    if (active == "deactivating")
        return "stop pending";
    if (active == "activating")
        return "start pending";
    return active;
}

// The platform's failures become the run's.
template <typename F>
std::string guarded(F f)
{
    try {
        return f();
    } catch (const std::runtime_error& e) {
        throw LCError(e.what());
    }
}

class SystemdManager final : public ServiceManager
{
public:
    std::string state(const std::string& service) override
    {
        return guarded([&] {
            const platform::UnitStatus status = platform::unitStatus(service);
            result_ = status.result;
            return stateOfUnit(status);
        });
    }
    std::string startFailure(const std::string& service) override
    {
        return "Service start failed: " + platform::serviceUnitName(service) + " failed with result \"" +
               (result_.empty() ? std::string("unknown") : result_) + "\".";
    }
    void stop(const std::string& service) override
    {
        guarded([&] { return platform::stopUnit(service), std::string(); });
    }
    void start(const std::string& service) override
    {
        guarded([&] { return platform::startUnit(service), std::string(); });
    }

private:
    std::string result_;  // systemd's Result as the last query of a failed unit gave it
};

class NetManager final : public ServiceManager
{
public:
    explicit NetManager(const RestartTarget& target) : net_(target.host, target.user, target.password)
    {
        net_.setUserWithoutPassword(true);
    }
    std::string state(const std::string& service) override
    {
        return guarded([&] { return net_.serviceStateWord(service); });
    }
    void stop(const std::string& service) override
    {
        guarded([&] { return net_.stopService(service), std::string(); });
    }
    void start(const std::string& service) override
    {
        guarded([&] { return net_.startService(service), std::string(); });
    }

private:
    platform::SambaNet net_;
};

// Pauses before the next query, never past the limit; false when the limit
// has passed since the start.
bool pauseWithin(ActionClock& clock, std::chrono::steady_clock::time_point start)
{
    const auto left = kRestartLimit - std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - start);
    if (left.count() <= 0)
        return false;
    if (!clock.pause(std::min(kRestartPause, left)))
        throw LCError("Program is closing.");
    return true;
}

// Queries until the state is `wanted`; throws `late` when the limit passes
// first. A unit that failed counts as stopped; while it is to start, its
// failure ends the wait with the manager's reason.
void waitFor(ServiceManager& manager, const std::string& service, ActionClock& clock,
             std::chrono::steady_clock::time_point start, const std::string& wanted, const char* late, std::string state)
{
    for (;;) {
        if (state == "failed") {
            if (wanted == "running")
                throw LCError(manager.startFailure(service));
            state = "stopped";
        }
        if (state == wanted)
            return;
        if (!pauseWithin(clock, start))
            throw LCError(late);
        state = manager.state(service);
    }
}

} // namespace

RestartTarget RestartTarget::of(const LNActionSource& source, const ActionParams& params)
{
    RestartTarget target;
    target.local = source.ipAddress.empty() || isLocalAddress(source.ipAddress);
    target.host = source.uncRoot;
    target.user = LNAction::value(params, "user");
    target.password = LNAction::value(params, "x_passwd");
    return target;
}

std::unique_ptr<ServiceManager> ServiceManager::of(const RestartTarget& target)
{
    if (target.local)
        return std::make_unique<SystemdManager>();
    return std::make_unique<NetManager>(target);
}

std::string restartService(ServiceManager& manager, const std::string& service, ActionClock& clock)
{
    const auto start = clock.now();
    std::string state = manager.state(service);
    // A stop under way is waited for; any other state but stopped (a unit
    // that failed is stopped) gets the stop control.
    while (state == "stop pending") {
        if (!pauseWithin(clock, start))
            throw LCError("Service stop timed out.");
        state = manager.state(service);
    }
    if (state != "stopped" && state != "failed") {
        manager.stop(service);
        waitFor(manager, service, clock, start, "stopped", "Service stop timed out.", manager.state(service));
    }
    manager.start(service);
    waitFor(manager, service, clock, start, "running", "Service start timed out.", manager.state(service));
    return "Service was restarted successfully.";
}

std::string shutdownComputer(const RestartTarget& target, const ActionParams& params, const MacroExpander& expand)
{
    std::string message = LNAction::value(params, "message");
    expand(message);
    // The message field holds 2047 bytes; a cut never splits a character.
    message = cutUtf8(std::move(message), 2047);
    const bool force = LNAction::value(params, "force") == "set";
    const bool reboot = LNAction::value(params, "shutdown") != "set";
    const int delay = static_cast<int>(LNActionNumbers::number(params, "timeout", 0));
    try {
        if (target.local) {
            // logind needs no credentials, and has no forced mode: it ends
            // every session when the time comes.
            platform::scheduleShutdown(reboot, std::chrono::seconds(delay), message);
        } else {
            platform::SambaNet net(target.host, target.user, target.password);
            net.setUserWithoutPassword(true);
            net.shutdown(message, delay, reboot, force);
        }
    } catch (const std::runtime_error& e) {
        throw LCError(e.what());
    }
    return message;
}
