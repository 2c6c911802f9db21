// What one discovery scan is to do: built by the wizard on the GUI thread
// for each scan, owned by it and read by the workers, which change nothing.
#pragma once

#include "discovery/LSIPRange.h"

#include <vector>

struct LSInputData
{
    std::vector<const LSIPRange*> ranges;  // the checked rows' ranges; owned by the list
    int retryCount = 1;                    // echo requests per address at most
    int timeout = 1000;                    // milliseconds per echo and per ARP wait
    int packetSize = 32;
    int ttl = 128;
    bool resolveNames = true;
    bool newOnly = false;                  // skip addresses a device already has
};
