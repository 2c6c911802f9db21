/*
 * Writes the gathered settings through the monitor's setters inside one editSettings call; setting
 * interval and timeout also drops their kept unread texts.
 */
#include "model/LNMonitorEdit.h"

#include "model/LNMonitor.h"

void LNMonitorEdit::applyTo(LNMonitor& monitor) const
{
    monitor.editSettings([&] {
        monitor.setName(name);
        monitor.setDescription(description);
        if (kind)
            monitor.setMonitorKind(*kind);
        monitor.setInterval(interval);
        monitor.setTimeout(timeout);
        for (const auto& [key, value] : params)
            monitor.setParam(key, value);
    });
}
