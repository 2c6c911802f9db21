// The event-log check (kind 10): counts the records of one log of this
// computer's journal that pass the monitor's filter and compares the count
// with a number. Another computer's log cannot be read here: black with a
// text that says so. Runs on the probe's own thread; owned by the reactor
// factory like every probe.
#pragma once

#include "model/LNEnums.h"
#include "monitoring/LEReactorProbe.h"

#include <string>

class LNMonitor;

class LEWinEventLog : public LEReactorProbe
{
public:
    int kind() const override { return MonitorEventLog; }
    using LEReactorProbe::LEReactorProbe;
    ~LEWinEventLog() override;

    // The kind's test of one monitor: ColorGreen or ColorRed with the status text
    // in `status`; throws LCError for black.
    static int check_monitor(LNMonitor& monitor, std::string& status);

protected:
    int check() override;
};
