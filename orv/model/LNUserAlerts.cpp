#include "model/LNUserAlerts.h"

#include <atomic>

namespace {

// Without windows nobody could close a box, so none is waited for.
class NoAlerts final : public LNUserAlerts
{
public:
    int showMessage(const std::string&, const std::string&) override { return MessageAbandoned; }
    void showBalloon(const std::string&, const std::string&, int, int) override {}
};

NoAlerts builtIn;
std::atomic<LNUserAlerts*> installed{nullptr};

} // namespace

LNUserAlerts& LNUserAlerts::current()
{
    LNUserAlerts* alerts = installed.load(std::memory_order_acquire);
    return alerts ? *alerts : builtIn;
}

void LNUserAlerts::install(LNUserAlerts* alerts)
{
    installed.store(alerts, std::memory_order_release);
}
