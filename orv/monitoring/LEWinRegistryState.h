// The registry check (kind 12): one value of a remote Windows computer's
// registry, read through Samba's `net rpc registry` with the monitor's
// credentials, tested by the monitor's rule. This computer has no registry:
// black with a text that says so. Runs on the probe's own thread; owned by
// the reactor factory like every probe.
#pragma once

#include "model/LNEnums.h"
#include "monitoring/LEReactorProbe.h"

#include <string>

class LNMonitor;

class LEWinRegistryState : public LEReactorProbe
{
public:
    int kind() const override { return MonitorRegistry; }
    using LEReactorProbe::LEReactorProbe;
    ~LEWinRegistryState() override;

    // ColorGreen or ColorRed with the status text in `status`; throws LCError for
    // black (this computer, or the registry or key cannot be reached).
    static int check_monitor(LNMonitor& monitor, std::string& status);

protected:
    int check() override;
};
