// The service-state check (kind 11): whether one service is running, paused,
// stopped or in between, as the monitor expects. This computer's services are
// systemd's units over D-Bus; another computer's are asked through Samba's
// `net rpc service` with the monitor's credentials. Runs on the probe's own
// thread; owned by the reactor factory like every probe.
#pragma once

#include "model/LNEnums.h"
#include "monitoring/LEReactorProbe.h"

#include <string>

class LNMonitor;

class LEWinServiceState : public LEReactorProbe
{
public:
    int kind() const override { return MonitorServiceState; }
    using LEReactorProbe::LEReactorProbe;
    ~LEWinServiceState() override;

    // ColorGreen or ColorRed with the status text in `status`; throws LCError for
    // black (the service cannot be asked, or it does not exist).
    static int check_monitor(LNMonitor& monitor, std::string& status);
    // The actual state code (1 running, 2 paused, 3 stopped, 4 any other)
    // and its status text.
    static int query_state(LNMonitor& monitor, std::string& status);

protected:
    int check() override;
};
