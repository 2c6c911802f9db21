// Runs protocol handlers straight on a test reactor, one check at a time,
// against a device at 127.0.0.1; the test clock ends silent checks.
#pragma once

#include "monitoring/LETCPHandlerBase.h"
#include "model/LNDevice.h"
#include "model/LNEnums.h"
#include "model/LNMonitor.h"
#include "support/RecordingSink.h"
#include "ScriptedPeer.h"
#include "support/TestClock.h"
#include "support/TestReactor.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class ProtocolTest : public ::testing::Test
{
public:
    struct Outcome
    {
        bool ended = false;  // the check ended within the limit
        int color = ColorGray;
        std::string status;
    };

protected:
    static constexpr int kTimeout = 5;

    ProtocolTest();

    // A monitor of `kind` on the device, checking `port`, with `params`.
    LNMonitor* newMonitor(int kind, std::uint16_t port, const std::map<std::string, std::string>& params = {});
    LEEngineContext context();

    // One check of `handler` (bound to `m`) to its end. With `silentUntil`
    // the check is expected to hang: once that holds, time runs past the
    // time-out.
    Outcome runCheck(LETCPHandlerBase& handler, LNMonitor* m, const std::function<bool()>& silentUntil = nullptr);

    template <class Handler>
    Outcome check(LNMonitor* m, const std::function<bool()>& silentUntil = nullptr)
    {
        Handler handler(context());
        return runCheck(handler, m, silentUntil);
    }

    RecordingSink sink;
    LNDevice device;
    std::vector<std::unique_ptr<LNMonitor>> monitors;
    TestReactor reactor;
};
