/*
 * Action kind 1 shows a message box and blocks until it closes. read maps the parameters to
 * caption, message and icon, and execute expands the message and shows it. Two outcomes become
 * LCError: no desktop, and a box abandoned because the program is closing. Any other outcome
 * succeeds, with the expanded message as the result.
 */
#include "actions/LNAAlertMsg.h"

#include "common/LCError.h"
#include "model/LNEnums.h"

LNAAlertMsg::LNAAlertMsg(LNMonitor* monitor) : LNAction(monitor, ActionAlertMsg) {}

LNAAlertMsg::~LNAAlertMsg() = default;

// Exact, case-sensitive match, so "Warning" or "error " gives the information icon.
int LNAAlertMsg::iconFor(const std::string& type)
{
    if (type == "confirmation")
        return LNUserAlerts::IconQuestion;
    if (type == "warning")
        return LNUserAlerts::IconWarning;
    if (type == "error")
        return LNUserAlerts::IconCritical;
    return LNUserAlerts::IconInformation;
}

LNAAlertMsg::Settings LNAAlertMsg::read(const Params& params)
{
    Settings s;
    s.message = value(params, "message");
    s.caption = value(params, "caption");
    s.icon = iconFor(value(params, "type"));
    return s;
}

void LNAAlertMsg::execute()
{
    // Only the message is expanded; the caption is shown as written.
    Settings s = read(runParams());
    expandMacros(s.message);
    switch (LNUserAlerts::current().showMessage(s.caption, s.message, s.icon)) {
    case LNUserAlerts::MessageNoDesktop:
        throw LCError("No desktop to show the message box.");
    case LNUserAlerts::MessageAbandoned:
        throw LCError(kClosingText);
    default:
        break;
    }
    setResult(s.message);
}
