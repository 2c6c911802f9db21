// The hardware address of an IPv4 neighbour, from the kernel's neighbour
// table over rtnetlink: what the discovery scan's ARP test asks. Any thread;
// every call uses sockets of its own and keeps no state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct NeighbourRoute
{
    bool onLink = false;      // a unicast route without gateway, on an ARP interface
    int interfaceIndex = 0;
    std::uint32_t source = 0; // preferred source address, network byte order
};

// How the kernel would send to the address (network byte order). Not on
// link: a local or loopback address, a route through a gateway, an
// interface that does not use ARP, or no route.
NeighbourRoute routeTo(std::uint32_t address);

// The hardware address of the address (network byte order), or empty.
// Off-link and loopback addresses give empty at once. An address the table
// holds with a hardware address gives it at once; otherwise it is made to
// resolve (an ARP request on a packet socket when this process may open
// one, else one UDP datagram to its discard port, which makes the kernel
// ask) and the answer is awaited until the kernel gives up or `timeoutMs`
// passes, or until `cancelFd` (when not -1) becomes readable.
std::vector<unsigned char> neighbourHardwareAddress(std::uint32_t address, int timeoutMs, int cancelFd = -1);

// "0A:1B:..." : upper-case hexadecimal bytes joined by colons.
std::string hardwareAddressText(const std::vector<unsigned char>& bytes);

} // namespace platform
