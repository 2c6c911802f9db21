/*
 * Walks the interface list that getifaddrs gives, turns each IPv4 or IPv6 address into text with
 * inet_ntop, and frees the list before returning; entries with no address or of another family are
 * skipped.
 */
#include "platform/InterfaceAddresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

namespace platform {

std::vector<std::string> interfaceAddresses()
{
    std::vector<std::string> out;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return out;
    for (const ifaddrs* it = list; it; it = it->ifa_next) {
        if (!it->ifa_addr)
            continue;
        // Room for the longest IPv6 text, so either family fits.
        char text[INET6_ADDRSTRLEN] = {};
        const void* raw = nullptr;
        if (it->ifa_addr->sa_family == AF_INET)
            raw = &reinterpret_cast<const sockaddr_in*>(it->ifa_addr)->sin_addr;
        else if (it->ifa_addr->sa_family == AF_INET6)
            raw = &reinterpret_cast<const sockaddr_in6*>(it->ifa_addr)->sin6_addr;
        if (raw && ::inet_ntop(it->ifa_addr->sa_family, raw, text, sizeof text))
            out.emplace_back(text);
    }
    ::freeifaddrs(list);
    return out;
}

} // namespace platform
