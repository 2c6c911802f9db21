/*
 * Action kind 3 shows a balloon titled with the product name and does not wait for it to go. read
 * turns the "timeout" seconds into milliseconds, and execute expands the message and shows it. A
 * missing desktop or a closing program becomes LCError; any other outcome succeeds with the
 * expanded message as the result.
 */
#include "actions/LNAAlertPopup.h"

#include "common/LCError.h"
#include "common/LCUtils.h"
#include "common/ProductName.h"
#include "model/LNActionNumbers.h"
#include "model/LNEnums.h"
#include "model/LNUserAlerts.h"

namespace {
constexpr std::int64_t kDefaultMilliseconds = 10000;
}

LNAAlertPopup::LNAAlertPopup(LNMonitor* monitor) : LNAction(monitor, ActionAlertPopup) {}

LNAAlertPopup::~LNAAlertPopup() = default;

LNAAlertPopup::Settings LNAAlertPopup::read(const Params& params)
{
    Settings s;
    s.message = value(params, "message");
    // An absent or empty "timeout" gives 10000 ms. Otherwise "5" gives 5000 ms, and "0" gives 0,
    // which leaves the display time to the desktop.
    const std::string timeout = value(params, "timeout");
    // In 64 bits: the largest count of seconds a text can give, times 1000,
    // would wrap in 32.
    s.milliseconds = timeout.empty() ? kDefaultMilliseconds
                                     : std::int64_t(LNActionNumbers::number(params, "timeout", 0)) * 1000;
    return s;
}

void LNAAlertPopup::execute()
{
    Settings s = read(runParams());
    expandMacros(s.message);
    switch (LNUserAlerts::current().showBalloon(kProductName, s.message, LNUserAlerts::BalloonInfo, s.milliseconds)) {
    case LNUserAlerts::BalloonNoDesktop:
        throw LCError("No desktop to show the balloon.");
    case LNUserAlerts::BalloonAbandoned:
        throw LCError(kClosingText);
    default:
        break;
    }
    setResult(s.message);
}
