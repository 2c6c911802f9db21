/*
 * Checks that the reactor factory maps each Windows monitor kind to its probe class. It makes a
 * probe for the kind and tests the probe's dynamic type.
 */
#include "LEReactorFactory.h"
#include "LEReactorHandler.h"
#include "LEWinEventLog.h"
#include "LEWinPerformance.h"
#include "LEWinRegistryState.h"
#include "LEWinServiceState.h"
#include "LNEnums.h"

#include <gtest/gtest.h>

namespace {

template <class Probe>
bool makes(int kind)
{
    const LEEngineContext context;
    LEReactorHandler handler(context);
    const std::unique_ptr<LEReactorProbe> probe = LEReactorFactory::make_probe(kind, context, &handler);
    // The cast yields null both for a probe of the wrong class and for no probe at all, so either
    // one fails the expectation.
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
