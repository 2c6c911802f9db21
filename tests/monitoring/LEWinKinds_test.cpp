/*
 * Asks LEReactorFactory for the probe of each Windows monitor kind and checks, with dynamic_cast,
 * that the object returned has the expected probe class.
 */
#include "monitoring/LEReactorFactory.h"
#include "monitoring/LEReactorHandler.h"
#include "monitoring/LEWinEventLog.h"
#include "monitoring/LEWinPerformance.h"
#include "monitoring/LEWinRegistryState.h"
#include "monitoring/LEWinServiceState.h"
#include "model/LNEnums.h"

#include <gtest/gtest.h>

namespace {

// Gives true when make_probe(kind) returns an object of class Probe or of a class derived from it.
// A null probe or an object of another class gives false.
template <class Probe>
bool makes(int kind)
{
    const LEEngineContext context;
    LEReactorHandler handler(context);
    const std::unique_ptr<LEReactorProbe> probe = LEReactorFactory::make_probe(kind, context, &handler);
    return dynamic_cast<Probe*>(probe.get()) != nullptr;
}

TEST(LEWinKinds, TheFactoryMakesTheProbeOfEachWindowsKind)
{
    EXPECT_TRUE(makes<LEWinEventLog>(MonitorEventLog));
    EXPECT_TRUE(makes<LEWinServiceState>(MonitorServiceState));
    EXPECT_TRUE(makes<LEWinRegistryState>(MonitorRegistry));
    EXPECT_TRUE(makes<LEWinPerformance>(MonitorPerformance));
}

} // namespace
