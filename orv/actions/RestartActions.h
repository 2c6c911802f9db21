// The work of the service-restart and computer-restart actions. The
// computer is the monitor's device: this computer (its address is one of
// ours, or it has none, as for the Windows checks) is asked over the system
// bus (systemd, logind); any other is a Windows computer asked through
// Samba's net with the action's credentials. On the action's thread.
#pragma once

#include "actions/ActionClock.h"
#include "model/LNAction.h"
#include "actions/ActionParams.h"

#include <chrono>
#include <memory>
#include <string>

struct LNActionSource;

struct RestartTarget
{
    bool local = true;
    std::string host;      // the device's share root ("\\host\")
    std::string user;      // the action's "user"
    std::string password;  // the action's "x_passwd"

    static RestartTarget of(const LNActionSource& source, const ActionParams& params);
};

// One computer's service manager, as the restart needs it. The states are
// the service control manager's words: "running", "stopped", "stop
// pending", "start pending", "failed" (stopped by a failure, nothing under
// way), or another.
class ServiceManager
{
public:
    virtual ~ServiceManager() = default;
    // Each throws LCError with the reason of a failure.
    virtual std::string state(const std::string& service) = 0;
    virtual void stop(const std::string& service) = 0;
    virtual void start(const std::string& service) = 0;
    // Why a start ended in "failed", as the failure text of the run.
    virtual std::string startFailure(const std::string& service) { return "Service start failed: " + service + "."; }

    static std::unique_ptr<ServiceManager> of(const RestartTarget& target);
};

// The whole run may take this long, counted from its start.
inline constexpr std::chrono::milliseconds kRestartLimit{60000};
// The pause between two status queries.
inline constexpr std::chrono::milliseconds kRestartPause{250};

// Stops the service unless it is stopped, waits until it is, starts it and
// waits until it runs. Returns "Service was restarted successfully."; throws
// LCError with the manager's reason (of a start that failed too, as soon as
// it failed), "Service stop timed out." or "Service start timed out." past
// the limit, "Program is closing." when the program ends the wait.
std::string restartService(ServiceManager& manager, const std::string& service, ActionClock& clock);

// Asks the computer to restart or power off after "timeout" seconds with the
// expanded "message" (at most 2047 bytes), forced when "force" is "set";
// returns that message. Throws LCError with the reason of a refusal.
std::string shutdownComputer(const RestartTarget& target, const ActionParams& params, const MacroExpander& expand);
