// The kind table serves every kind of the model once, and what it makes is
// of the kind its row names, on the side its row names.
#include "model/LNEnums.h"
#include "monitoring/LECreator.h"
#include "monitoring/LEKindTable.h"
#include "monitoring/LEReactorFactory.h"
#include "monitoring/LEReactorHandler.h"
#include "monitoring/LEReactorProbe.h"
#include "monitoring/LETCPFactory.h"
#include "monitoring/LETCPHandlerBase.h"
#include "support/TestReactor.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Every LNMonitorKind but MonitorNone ("not chosen yet").
const int kModelKinds[] = {
    MonitorIcmp,          MonitorTcp,        MonitorHttp,         MonitorFtp,         MonitorSmtp,
    MonitorPop3,          MonitorImap,       MonitorTelnet,       MonitorEventLog,    MonitorServiceState,
    MonitorRegistry,      MonitorPerformance, MonitorFileExists,  MonitorFileSize,    MonitorFileCount,
    MonitorFileCompare,   MonitorDiskSpace,  MonitorFileCrc,      MonitorFileContent, MonitorMailRoundTrip,
    MonitorNntp,          MonitorDns,
};

TEST(LEKindTable, EveryModelKindHasExactlyOneRow)
{
    for (int kind : kModelKinds) {
        SCOPED_TRACE(kind);
        const auto rows = le_kinds();
        EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [&](const LEKind& k) { return k.code == kind; }), 1);
    }
    EXPECT_EQ(le_kinds().size(), std::size(kModelKinds));
    for (int code : {int(MonitorNone), 0, 9, 14, 22, 99, 103, 255})
        EXPECT_EQ(le_kind(code), nullptr) << code;
}

TEST(LEKindTable, AMadeHandlerOrProbeReportsItsKind)
{
    TestReactor reactor;
    LEEngineContext context;
    context.reactor = reactor.reactor();
    LEReactorHandler timers(context);
    for (const LEKind& row : le_kinds()) {
        SCOPED_TRACE(row.code);
        // Exactly the maker of the row's side is set, and the factories and
        // the creator's routing follow the row.
        if (row.side == LESide::Tcp) {
            ASSERT_NE(row.make_handler, nullptr);
            EXPECT_EQ(row.make_probe, nullptr);
            EXPECT_EQ(row.share, LEShare::None);
            const auto handler = LETCPFactory::make_tcp_handler(row.code, context);
            ASSERT_NE(handler, nullptr);
            EXPECT_EQ(handler->kind(), row.code);
            EXPECT_EQ(LEReactorFactory::make_probe(row.code, context, &timers), nullptr);
            EXPECT_EQ(LECreator::route(row.code), LECreator::Route::Tcp);
        } else {
            ASSERT_NE(row.make_probe, nullptr);
            EXPECT_EQ(row.make_handler, nullptr);
            const auto probe = LEReactorFactory::make_probe(row.code, context, &timers);
            ASSERT_NE(probe, nullptr);
            EXPECT_EQ(probe->kind(), row.code);
            EXPECT_EQ(LETCPFactory::make_tcp_handler(row.code, context), nullptr);
            EXPECT_EQ(LECreator::route(row.code), LECreator::Route::Reactor);
        }
    }
    EXPECT_EQ(LECreator::route(MonitorNone), LECreator::Route::None);
}

} // namespace
