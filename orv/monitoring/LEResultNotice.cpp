/*
 * Builds the engine's window messages about one monitor and writes its idle state, shared by every
 * layer that writes results. announce_result() updates the statistics, posts one message when the
 * context has a sink, then fires the monitor's actions; the actions run even with no sink.
 * monitor_message() reads the monitor's result once and fills every field from that copy, and
 * post_monitor_message() only adds the sink check.
 */
#include "monitoring/LEResultNotice.h"

#include "model/LEMessageSink.h"
#include "model/LNDevice.h"
#include "model/LNEnums.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"
#include "monitoring/LEEngineContext.h"

std::string reasoned_status(int color, const std::string& status)
{
    // "Checking" counts as no reason at all, so a red result still marked "Checking" gets
    // kRedWithoutReason; any other non-empty text is kept whatever the colour. Example: green with
    // "" returns "", black with "" returns kBlackWithoutReason.
    if (!status.empty() && status != "Checking")
        return status;
    if (color == ColorRed)
        return kRedWithoutReason;
    if (color == ColorBlack)
        return kBlackWithoutReason;
    return status;
}

void announce_result(const LEEngineContext& context, LNMonitor& monitor, int previous, int color,
                     const std::string& statusText, const char* refreshText)
{
    monitor.updateStatistics();
    if (context.sink != nullptr) {
        LEMessage message;
        message.elementId = monitor.id();
        message.monitorId = monitor.id();
        message.color = color;
        message.runState = RunScheduled;
        message.statusText = statusText;
        // A changed colour posts a result message whose text is the old colour's word; an
        // unchanged colour posts a refresh whose text is the caller's layer text.
        if (color != previous) {
            message.message = LEMessageSink::WM_MONITOR_RESULT;
            message.text = colorWord(previous);
        } else {
            message.message = LEMessageSink::WM_MONITOR_REFRESH;
            message.text = refreshText;
        }
        context.sink->post(message);
    }
    monitor.fireActions();
}

const char* color_before(const LNMonitor& monitor, const char* none)
{
    const int color = monitor.getActiveColor();
    // Only green, red and black count as a shown colour; gray or any other value gives `none`.
    return color == ColorGreen || color == ColorRed || color == ColorBlack ? colorWord(color) : none;
}

int report_element(const LNMonitor& monitor, int reportKind)
{
    switch (reportKind) {
    case ElementGroup: {
        const LNDevice* device = monitor.device();
        // A missing device or a device with no parent group both give 0.
        const LNGroup* group = device != nullptr ? device->parentGroup() : nullptr;
        return group != nullptr ? group->id() : 0;
    }
    case ElementDevice:
        return monitor.device() != nullptr ? monitor.device()->id() : 0;
    case ElementMonitor:
        return monitor.id();
    default:
        return 0;
    }
}

LEMessage monitor_message(int message, const char* text, const LNMonitor& monitor, int elementId)
{
    const LNMonitor::Result r = monitor.result();
    LEMessage m;
    m.message = message;
    m.text = text;
    m.elementId = elementId;
    m.monitorId = monitor.id();
    // Any run state other than scheduled or checking reports gray, whatever colour the result
    // still holds.
    m.color = r.runState == RunScheduled || r.runState == RunChecking ? r.color : ColorGray;
    m.runState = r.runState;
    m.statusText = r.statusText;
    return m;
}

void post_monitor_message(const LEEngineContext& context, int message, const char* text, const LNMonitor& monitor,
                          int elementId)
{
    if (context.sink != nullptr)
        context.sink->post(monitor_message(message, text, monitor, elementId));
}

void set_idle(LNMonitor& monitor, int runState, bool gray)
{
    // The texts are always cleared; colour and response time are reset only when `gray` is set.
    monitor.changeResult([runState, gray](LNMonitor::Result& r) {
        r.runState = runState;
        r.statusText.clear();
        r.errorText.clear();
        if (gray) {
            r.color = ColorGray;
            r.responseTime = 0;
        }
    });
}
