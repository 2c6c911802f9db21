// The performance check (kind 13): one figure of this computer (processor
// load, used physical or virtual memory, processes, users) read through
// LCWmiQuery and compared with the monitor's threshold. Another computer's
// figures cannot be read here: black with a text that says so. Runs on the
// probe's own thread; owned by the reactor factory like every probe.
#pragma once

#include "model/LNEnums.h"
#include "monitoring/LEReactorProbe.h"

#include <string>

class LNMonitor;

class LEWinPerformance : public LEReactorProbe
{
public:
    int kind() const override { return MonitorPerformance; }
    using LEReactorProbe::LEReactorProbe;
    ~LEWinPerformance() override;

    // ColorGreen or ColorRed with the status text in `status`; throws LCError for
    // black (the query cannot run).
    static int check_monitor(LNMonitor& monitor, std::string& status);

protected:
    int check() override;
};
