// Where a scan reports: the wizard turns each report into a posted event
// (1035, 1036) that owns its values; tests record them. Called on the
// workers' threads and, for "Start" and "Stop", on the thread that opens or
// stops the scan; the pool serialises the calls. An implementation only
// queues and never waits for its reader.
#pragma once

#include "discovery/LSIPResult.h"

#include <memory>
#include <string>

class LSScanSink
{
public:
    enum Message {
        WM_SCAN_PROGRESS = 1035,
        WM_SCAN_RESULT = 1036,
    };

    virtual ~LSScanSink() = default;

    // "Start" with the number of addresses, "Stop" with 0, or the address
    // just scanned with 0.
    virtual void scanProgress(const std::string& text, long value) = 0;
    virtual void scanResult(std::unique_ptr<LSIPResult> result) = 0;
};
