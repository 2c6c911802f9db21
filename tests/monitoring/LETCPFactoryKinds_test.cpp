// The factory's table gives every protocol kind its own handler class.
#include "monitoring/LEDNSHandler.h"
#include "monitoring/LEFTPHandler.h"
#include "monitoring/LEHTTPHandler.h"
#include "monitoring/LEIMAPHandler.h"
#include "monitoring/LENNTPHandler.h"
#include "monitoring/LEPOPHandler.h"
#include "monitoring/LESMTPHandler.h"
#include "monitoring/LESMTPPOPHandler.h"
#include "monitoring/LETCPFactory.h"
#include "monitoring/LETCPHandler.h"
#include "monitoring/LETelnetHandler.h"
#include "model/LNEnums.h"
#include "support/TestReactor.h"

#include <gtest/gtest.h>

#include <functional>

// Each kind is looked up through LETCPFactory::make_tcp_handler, and the test passes only if the
// handler's dynamic type matches that kind's row.
TEST(LETCPFactoryKinds, EachProtocolKindGetsItsHandler)
{
    // Handlers are only built here, never scheduled, so the context gets nothing but the reactor.
    TestReactor reactor;
    LEEngineContext context;
    context.reactor = reactor.reactor();
    using Is = std::function<bool(LETCPHandlerBase*)>;
    // dynamic_cast also succeeds for subclasses, so a row accepts the named class or anything
    // derived from it.
    struct Case { int kind; Is is; };
    const Case cases[] = {
        {MonitorTcp, [](LETCPHandlerBase* h) { return dynamic_cast<LETCPHandler*>(h) != nullptr; }},
        {MonitorHttp, [](LETCPHandlerBase* h) { return dynamic_cast<LEHTTPHandler*>(h) != nullptr; }},
        {MonitorFtp, [](LETCPHandlerBase* h) { return dynamic_cast<LEFTPHandler*>(h) != nullptr; }},
        {MonitorSmtp, [](LETCPHandlerBase* h) { return dynamic_cast<LESMTPHandler*>(h) != nullptr; }},
        {MonitorPop3, [](LETCPHandlerBase* h) { return dynamic_cast<LEPOPHandler*>(h) != nullptr; }},
        {MonitorImap, [](LETCPHandlerBase* h) { return dynamic_cast<LEIMAPHandler*>(h) != nullptr; }},
        {MonitorTelnet, [](LETCPHandlerBase* h) { return dynamic_cast<LETelnetHandler*>(h) != nullptr; }},
        {MonitorMailRoundTrip, [](LETCPHandlerBase* h) { return dynamic_cast<LESMTPPOPHandler*>(h) != nullptr; }},
        {MonitorNntp, [](LETCPHandlerBase* h) { return dynamic_cast<LENNTPHandler*>(h) != nullptr; }},
        {MonitorDns, [](LETCPHandlerBase* h) { return dynamic_cast<LEDNSHandler*>(h) != nullptr; }},
    };
    for (const Case& c : cases) {
        // Puts the kind number into any failure message, so a failing row can be told apart.
        SCOPED_TRACE(c.kind);
        const std::unique_ptr<LETCPHandlerBase> handler = LETCPFactory::make_tcp_handler(c.kind, context);
        // Stops at the first kind that has no handler, before its predicate runs.
        ASSERT_NE(handler, nullptr);
        EXPECT_TRUE(c.is(handler.get()));
    }
    // ICMP is not a TCP kind, so make_tcp_handler returns null for it instead of falling back to a
    // default handler.
    EXPECT_EQ(LETCPFactory::make_tcp_handler(MonitorIcmp, context), nullptr);
}
