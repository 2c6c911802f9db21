#include "model/LNUserAlerts.h"

#include <atomic>

namespace {

// Without windows there is nothing to show on, and nobody could close a box.
class NoAlerts final : public LNUserAlerts
{
public:
    int showMessage(const std::string&, const std::string&, int) override { return MessageNoDesktop; }
    int showBalloon(const std::string&, const std::string&, int, std::int64_t) override { return BalloonNoDesktop; }
};

NoAlerts builtIn;
std::atomic<LNUserAlerts*> installedAlerts{nullptr};

} // namespace

LNUserAlerts& LNUserAlerts::current()
{
    LNUserAlerts* alerts = installedAlerts.load(std::memory_order_acquire);
    return alerts ? *alerts : builtIn;
}

void LNUserAlerts::install(LNUserAlerts* alerts)
{
    installedAlerts.store(alerts, std::memory_order_release);
}
