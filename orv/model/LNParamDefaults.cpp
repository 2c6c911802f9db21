#include "model/LNParamDefaults.h"

#include "model/LNEnums.h"

namespace {

struct ParamDefault
{
    int kind;  // an LNMonitorKind
    const char* key;
    const char* value;
};

// Each entry is what the kind's check makes of the key when it is not
// there, and so what the dialog shows for it. Where the check read the
// missing key as something it could not run with, or as nonsense (a
// request count of 0, a rule of no word, a state of no service), the entry
// is what a new monitor of the kind gets instead. A check that swaps green
// and red does so only for a "status" that is set and not "up": a monitor
// without one goes up.
constexpr ParamDefault kDefaults[] = {
    {MonitorIcmp, "retryCount", "2"},
    {MonitorIcmp, "ttl", "64"},
    {MonitorIcmp, "packetSize", "0"},
    // The protocol's own port; an HTTP URL that names one overrides it.
    {MonitorHttp, "serverPort", "80"},
    {MonitorHttp, "contain", "false"},
    {MonitorHttp, "all", "false"},
    {MonitorFtp, "serverPort", "21"},
    {MonitorSmtp, "serverPort", "25"},
    {MonitorPop3, "serverPort", "110"},
    {MonitorImap, "serverPort", "143"},
    {MonitorTelnet, "serverPort", "23"},

    {MonitorEventLog, "status", "up"},
    {MonitorEventLog, "rule", "not_equal"},
    {MonitorEventLog, "value", "0"},
    {MonitorServiceState, "status", "up"},
    {MonitorServiceState, "state", "running"},
    {MonitorRegistry, "status", "up"},
    {MonitorRegistry, "key", "HKEY_LOCAL_MACHINE"},
    {MonitorRegistry, "rule", "exist"},
    {MonitorPerformance, "status", "up"},
    {MonitorPerformance, "what", "cpu"},
    {MonitorPerformance, "index", "0"},
    {MonitorPerformance, "rule", "not_equal"},
    {MonitorPerformance, "value", "0"},

    {MonitorFileExists, "status", "up"},
    {MonitorFileExists, "what", "not_exist"},
    {MonitorFileSize, "status", "up"},
    {MonitorFileSize, "less", "0"},
    {MonitorFileSize, "more", "0"},
    {MonitorFileCount, "status", "up"},
    {MonitorFileCount, "rule", "not_equal"},
    {MonitorFileCount, "count", "0"},
    {MonitorFileCount, "look", "unset"},
    {MonitorFileCount, "subfolders", "unset"},
    {MonitorFileCompare, "status", "up"},
    {MonitorFileCompare, "content", "unset"},
    {MonitorFileCompare, "what", "not_equal"},
    {MonitorDiskSpace, "status", "up"},
    {MonitorDiskSpace, "what", "more"},
    {MonitorDiskSpace, "size", "percent"},
    {MonitorDiskSpace, "value", "0"},
    {MonitorFileCrc, "status", "up"},
    {MonitorFileCrc, "what", "not_equal"},
    {MonitorFileContent, "status", "up"},
    {MonitorFileContent, "rule", "not_equal"},
    {MonitorFileContent, "value", "0"},
    {MonitorFileContent, "use", "false"},
};

} // namespace

std::string LNParamDefaults::of(int kind, const std::string& key)
{
    for (const ParamDefault& d : kDefaults)
        if (d.kind == kind && key == d.key)
            return d.value;
    return {};
}
