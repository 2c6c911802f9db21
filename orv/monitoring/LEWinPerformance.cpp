/*
 * Reads one system figure through a WMI query and compares it with the monitor's threshold. The
 * figure is chosen by the "what" word from a fixed table. Each row gives the query and either one
 * property read as is, or a total and free pair turned into a used percentage. For another
 * computer the query gets the target's host, user and password; this computer gets empty ones. A
 * failed query and an unknown figure word become LCError, which is reported as black.
 */
#include "monitoring/LEWinPerformance.h"

#include "common/LCError.h"
#include "common/LCUtils.h"
#include "monitoring/LCWmiQuery.h"
#include "monitoring/LEParamRules.h"
#include "monitoring/LEThresholdRule.h"
#include "monitoring/LEWinTarget.h"
#include "model/LNEnums.h"
#include "model/LNMonitor.h"

#include <cstdio>

namespace {

// One row of kFigures: either value is set, or the total and free pair is; format takes the figure
// once as %u.
struct Figure
{
    const char* what;
    const char* query;
    const char* total;  // the used percentage of total and free, or
    const char* free;
    const char* value;  // the property itself
    const char* format;
};

const Figure kFigures[] = {
    {"cpu", "SELECT LoadPercentage FROM Win32_Processor", nullptr, nullptr, "LoadPercentage",
     "CPU load percentage is %u%%."},
    {"physical", "SELECT TotalVisibleMemorySize, FreePhysicalMemory FROM Win32_OperatingSystem",
     "TotalVisibleMemorySize", "FreePhysicalMemory", nullptr, "Used physical memory percentage is %u%%."},
    {"virtual", "SELECT TotalVirtualMemorySize, FreeVirtualMemory FROM Win32_OperatingSystem",
     "TotalVirtualMemorySize", "FreeVirtualMemory", nullptr, "Used virtual memory percentage is %u%%."},
    {"user", "SELECT NumberOfUsers FROM Win32_OperatingSystem", nullptr, nullptr, "NumberOfUsers",
     "Number of users is %u."},
    {"process", "SELECT NumberOfProcesses FROM Win32_OperatingSystem", nullptr, nullptr, "NumberOfProcesses",
     "Number of processes is %u."},
};

// Rounds to the nearest whole percent by adding 0.5 before truncating: total 3 and free 1 give
// 66.67 + 0.5, so 67. A zero total gives 0 instead of dividing by zero.
uint32_t usedPercent(uint32_t total, uint32_t free)
{
    if (total == 0)
        return 0;
    const uint32_t used = total - free;
    const double percent = static_cast<double>(used) / static_cast<double>(total) * 100.0 + 0.5;
    // Results at or above the 32-bit maximum are clamped before the cast.
    return percent >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(percent);
}

} // namespace

LEWinPerformance::~LEWinPerformance() = default;

int LEWinPerformance::check()
{
    return check_with(&check_monitor);
}

int LEWinPerformance::check_monitor(LNMonitor& monitor, std::string& status)
{
    const LEWinTarget target = LEWinTarget::of(monitor);
    // This computer is asked without credentials, whatever the monitor holds.
    LCWmiQuery query(target.local ? std::string() : target.host, target.local ? std::string() : target.user,
                     target.local ? std::string() : target.password);
    const std::string what = monitor.getParam("what");
    const Figure* figure = nullptr;
    for (const Figure& f : kFigures)
        if (what == f.what)
            figure = &f;
    // A figure the check does not read is named in words, not by the
    // query's failure code.
    if (figure == nullptr)
        if (const auto fault = LEParamRules::fault(MonitorPerformance, [&monitor](const std::string& key) { return monitor.getParam(key); }))
            throw LCError(fault->text);
    if (!query.execute(figure ? figure->query : ""))
        throw LCError(query.errorText());
    // Rows without a single property read the total and free pair and report the used percentage.
    const uint32_t value = figure->value ? query.getValue(figure->value)
                                         : usedPercent(query.getValue(figure->total), query.getValue(figure->free));
    query.close();
    char text[96];
    std::snprintf(text, sizeof text, figure->format, value);
    status = text;
    return LEThresholdRule::compare(monitor.getParam("rule"), value,
                                    LEParamRules::threshold(monitor.getParam("value")));
}
