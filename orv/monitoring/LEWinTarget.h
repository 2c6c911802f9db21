// Which computer a check of the Windows kinds (event log, service state,
// registry, performance) asks, and with which credentials: a device whose IP
// address is one of this computer's, or that has none, is this computer and
// is asked directly; any other is a remote Windows computer. Made on the
// probe's thread for one check; a plain value.
#pragma once

#include <string>

class LNMonitor;

struct LEWinTarget
{
    bool local = true;
    std::string host;      // the device's UNC root ("\\host\")
    std::string user;      // the monitor's "user"
    std::string password;  // the monitor's "x_passwd", in clear

    static LEWinTarget of(LNMonitor& monitor);
};
