#include "monitoring/LEResultNotice.h"

#include "monitoring/LEEngineContext.h"
#include "model/LEMessageSink.h"
#include "model/LNEnums.h"
#include "model/LNMonitor.h"

void announce_result(const LEEngineContext& context, LNMonitor& monitor, int previous, int color,
                     const char* refreshText)
{
    monitor.updateStatistics();
    if (context.sink != nullptr) {
        LEMessage message;
        message.elementId = monitor.id();
        message.monitorId = monitor.id();
        message.color = color;
        message.runState = RunScheduled;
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
