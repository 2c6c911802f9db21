#include "monitoring/LEStartPacer.h"

#include "model/LNDevice.h"
#include "model/LNMonitor.h"

#include <ace/Basic_Types.h>

#include <algorithm>
#include <cctype>
#include <iterator>

bool LEStartPacer::overdue(const ACE_Time_Value& due, const ACE_Time_Value& now)
{
    return now - due > ACE_Time_Value(0, kOverdueUsec);
}

ACE_Time_Value LEStartPacer::next_due(const ACE_Time_Value& due, const ACE_Time_Value& interval,
                                      const ACE_Time_Value& now)
{
    if (interval <= ACE_Time_Value::zero)
        return now;
    const ACE_Time_Value next = due + interval;
    if (next > now)
        return next;
    ACE_UINT64 step = 0;
    interval.to_usec(step);
    ACE_UINT64 behind = 0;
    (now - due).to_usec(behind);
    const ACE_UINT64 usec = (behind / step + 1) * step;
    return due + ACE_Time_Value(static_cast<time_t>(usec / 1000000), static_cast<suseconds_t>(usec % 1000000));
}

std::string LEStartPacer::destination(LNMonitor& monitor)
{
    const LNDevice* device = monitor.device();
    if (device == nullptr)
        return std::string();
    std::string host = device->autoResolve() ? device->hostName() : device->ipAddress();
    std::transform(host.begin(), host.end(), host.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const int port = monitor.servicePort();
    if (port > 0) {
        host += ':';
        host += std::to_string(port);
    }
    return host;
}

ACE_Time_Value LEStartPacer::wait(const std::string& destination, const ACE_Time_Value& now)
{
    if (next_.size() >= sweepAt_) {
        for (auto it = next_.begin(); it != next_.end();)
            it = it->second <= now ? next_.erase(it) : std::next(it);
        sweepAt_ = std::max<std::size_t>(1024, 2 * next_.size());
    }
    ACE_Time_Value& next = next_.try_emplace(destination, now).first->second;
    if (next < now)
        next = now;
    const ACE_Time_Value slot = next;
    next += ACE_Time_Value(0, kSpacingUsec);
    return slot - now;
}
