// What an action run knows of its monitor and device: copied on the thread
// that fires the action, while the monitor is sure to exist, so the action's
// own thread never reads the monitor (which may be removed and freed while
// the run goes on). A plain value.
#pragma once

#include <string>

struct LNActionSource
{
    bool hasMonitor = false;
    int monitorId = 0;
    std::string monitorName;
    std::string description;
    std::string statusText;
    int monitorKind = -1;  // an LNMonitorKind
    int color = 0;         // the colour of the result that fired the action
    int port = 0;          // the service port; 0 for kinds without one
    bool hasDevice = false;
    std::string deviceName;
    std::string hostName;
    std::string ipAddress;  // as entered; resolved only when a macro needs it
    std::string uncRoot;
    std::string deviceUser;
    std::string devicePassword;
};
