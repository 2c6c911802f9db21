// What a scan found for one address. Made by a worker and handed to the
// sink, which owns it from then on; the worker never touches it again.
#pragma once

#include <string>

struct LSIPResult
{
    enum Method { NoAnswer = 0, Icmp = 1, Arp = 2 };

    std::string ip;        // dotted quad
    int method = NoAnswer;
    std::string mac;       // "0A:1B:2C:3D:4E:5F"; empty without an ARP answer
    std::string hostName;  // empty when not looked up or not answering
    bool exists = false;   // a device of the project has this address
    bool alive = false;
    std::string info;      // "ScanWizardResolveName" or "ScanWizardResolveFinish" text
    // A first report posted while the name is being looked up; the final
    // one follows.
    bool interim = false;
};
