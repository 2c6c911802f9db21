/*
 * Scans the snmp file for its two Icmp lines. It keeps the field names from the first line and
 * returns the value at OutEchos's position in the second.
 */
#include "IcmpCounter.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

long icmpOutEchoes()
{
    // Two "Icmp:" lines: the field names, then their values.
    std::ifstream in("/proc/thread-self/net/snmp");
    std::string line;
    std::vector<std::string> names;
    while (std::getline(in, line)) {
        if (line.rfind("Icmp: ", 0) != 0)
            continue;
        std::istringstream fields(line.substr(6));
        if (names.empty()) {
            for (std::string name; fields >> name;)
                names.push_back(name);
            continue;
        }
        // Fewer values than names, or no OutEchos among them, gives -1.
        for (const std::string& name : names) {
            long value = 0;
            if (!(fields >> value))
                return -1;
            if (name == "OutEchos")
                return value;
        }
        return -1;
    }
    return -1;
}
