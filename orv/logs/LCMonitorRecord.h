// One monitor result in the monitor log (fields TIME_STAMP, MONITOR_NAME,
// DEVICE_NAME, IP_ADDRESS, RESULT, ID, PORT, MONITOR_TYPE, MONITOR_COLOR,
// HOST_NAME). Built on the GUI thread by the result handler; a value.
#pragma once

#include "logs/LCBaseRecord.h"

class LCOptions;

class LCMonitorRecord : public LCBaseRecord
{
public:
    LCMonitorRecord() : LCBaseRecord(2) {}

    std::string toHtml() override;
    std::string toXml() override;
    // The template of option "log_monitor_format", read afresh each time
    // from the process's options.
    std::string toText() override;
    // The same from a given options object (the logs pass their own).
    std::string toText(const LCOptions& options);
};
