/*
 * Holds the constant table that maps each served monitor kind to its side, its maker and the share
 * it connects, and answers lookups over it. Each row's maker is an instance of one of two
 * templates that build the concrete handler or probe on the heap and hand it back through its base
 * class, so adding a kind takes an include and a row.
 */
#include "monitoring/LEKindTable.h"

#include "model/LNEnums.h"
#include "monitoring/LEDNSHandler.h"
#include "monitoring/LEFTPHandler.h"
#include "monitoring/LEFileCRC.h"
#include "monitoring/LEFileCompare.h"
#include "monitoring/LEFileContent.h"
#include "monitoring/LEFileCount.h"
#include "monitoring/LEFileDiskSpace.h"
#include "monitoring/LEFileExistence.h"
#include "monitoring/LEFileSize.h"
#include "monitoring/LEHTTPHandler.h"
#include "monitoring/LEIMAPHandler.h"
#include "monitoring/LEInetICMPPing.h"
#include "monitoring/LENNTPHandler.h"
#include "monitoring/LEPOPHandler.h"
#include "monitoring/LESMTPHandler.h"
#include "monitoring/LESMTPPOPHandler.h"
#include "monitoring/LETCPHandler.h"
#include "monitoring/LETelnetHandler.h"
#include "monitoring/LEWinEventLog.h"
#include "monitoring/LEWinPerformance.h"
#include "monitoring/LEWinRegistryState.h"
#include "monitoring/LEWinServiceState.h"

namespace {

// Matches the make_handler signature, so each instantiation's address fills a TCP row.
template <class Handler>
std::unique_ptr<LETCPHandlerBase> handler(const LEEngineContext& context)
{
    return std::make_unique<Handler>(context);
}

// Matches make_probe; the second argument goes to the probe's constructor as its handler.
template <class Probe>
std::unique_ptr<LEReactorProbe> probe(const LEEngineContext& context, LEReactorHandler* timers)
{
    return std::make_unique<Probe>(context, timers);
}

// Short names that keep each row on one line.
constexpr auto Tcp = LESide::Tcp;
constexpr auto Probe = LESide::Probe;

// le_kind returns the first row with a matching code, so a code listed twice would leave its later
// row unreachable; each row sets only the maker of its side and leaves the other null.
const LEKind kKinds[] = {
    {MonitorIcmp, Probe, nullptr, probe<LEInetICMPPing>, LEShare::None},
    {MonitorTcp, Tcp, handler<LETCPHandler>, nullptr, LEShare::None},
    {MonitorHttp, Tcp, handler<LEHTTPHandler>, nullptr, LEShare::None},
    {MonitorFtp, Tcp, handler<LEFTPHandler>, nullptr, LEShare::None},
    {MonitorSmtp, Tcp, handler<LESMTPHandler>, nullptr, LEShare::None},
    {MonitorPop3, Tcp, handler<LEPOPHandler>, nullptr, LEShare::None},
    {MonitorImap, Tcp, handler<LEIMAPHandler>, nullptr, LEShare::None},
    {MonitorTelnet, Tcp, handler<LETelnetHandler>, nullptr, LEShare::None},
    // The event log and performance figures are read from this computer only
    // (another one is black at once), so no share is connected for them.
    {MonitorEventLog, Probe, nullptr, probe<LEWinEventLog>, LEShare::None},
    {MonitorServiceState, Probe, nullptr, probe<LEWinServiceState>, LEShare::AdminUnlessLocal},
    {MonitorRegistry, Probe, nullptr, probe<LEWinRegistryState>, LEShare::AdminUnlessLocal},
    {MonitorPerformance, Probe, nullptr, probe<LEWinPerformance>, LEShare::None},
    {MonitorFileExists, Probe, nullptr, probe<LEFileExistence>, LEShare::PathName},
    {MonitorFileSize, Probe, nullptr, probe<LEFileSize>, LEShare::PathName},
    {MonitorFileCount, Probe, nullptr, probe<LEFileCount>, LEShare::PathName},
    {MonitorFileCompare, Probe, nullptr, probe<LEFileCompare>, LEShare::PathFirst},
    {MonitorDiskSpace, Probe, nullptr, probe<LEFileDiskSpace>, LEShare::PathName},
    {MonitorFileCrc, Probe, nullptr, probe<LEFileCRC>, LEShare::PathName},
    {MonitorFileContent, Probe, nullptr, probe<LEFileContent>, LEShare::PathName},
    {MonitorMailRoundTrip, Tcp, handler<LESMTPPOPHandler>, nullptr, LEShare::None},
    {MonitorNntp, Tcp, handler<LENNTPHandler>, nullptr, LEShare::None},
    {MonitorDns, Tcp, handler<LEDNSHandler>, nullptr, LEShare::None},
};

} // namespace

// The array has static storage, so the span stays valid for the whole run.
std::span<const LEKind> le_kinds()
{
    return kKinds;
}

// A linear scan: le_kind(MonitorImap) returns the seventh row, and an unknown code returns null.
const LEKind* le_kind(int code)
{
    for (const LEKind& k : kKinds)
        if (k.code == code)
            return &k;
    return nullptr;
}
