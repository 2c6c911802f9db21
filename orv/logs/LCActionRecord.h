// One action run in the action log (fields TIME_STAMP, ACTION_NAME,
// MONITOR_NAME, DEVICE_NAME, RESULT, ACTION_TYPE, IS_ERROR). Built at the end
// of an action's thread and handed to LCActionLog::instance()->add; a value.
#pragma once

#include "logs/LCBaseRecord.h"

class LCActionRecord : public LCBaseRecord
{
public:
    LCActionRecord() : LCBaseRecord(0) {}

    std::string toHtml() override;
    std::string toXml() override;
    std::string toText() override;
};
