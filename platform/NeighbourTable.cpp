/*
 * Finds the hardware address of an IPv4 neighbour by asking the kernel over rtnetlink. routeTo
 * asks which route the kernel would take, and neighbourHardwareAddress goes on only for an on-link
 * Ethernet route. It subscribes to neighbour events and reads the table entry. If the entry has no
 * usable address, it provokes resolution with its own ARP request, or else with a UDP datagram,
 * then waits on those sockets and the cancel descriptor. Each request goes through ask, which
 * opens its own netlink socket and matches answers by sequence number.
 */
#include "platform/NeighbourTable.h"

#include "platform/FileDescriptor.h"

#include <arpa/inet.h>
#include <net/if_arp.h>
#include <netpacket/packet.h>
#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// Only Ethernet addresses are handled: ArpPacket, ownHardwareAddress and readArpAnswer all assume
// six bytes.
constexpr std::size_t kHardwareLength = 6;  // Ethernet

// The ARP body as a SOCK_DGRAM packet socket carries it, without the Ethernet header; packed, it
// is 8 + 6 + 4 + 6 + 4 = 28 bytes, the size readArpAnswer insists on.
struct ArpPacket
{
    arphdr header;
    unsigned char senderHardware[kHardwareLength];
    unsigned char senderAddress[4];
    unsigned char targetHardware[kHardwareLength];
    unsigned char targetAddress[4];
} __attribute__((packed));

// Appends one attribute at the aligned end of the message and grows nlmsg_len past it; one that
// would not fit in `room` is dropped without notice. Example: a 4-byte address makes an 8-byte
// attribute, growing a 28-byte ndmsg request to 36.
void addAttribute(nlmsghdr* message, std::size_t room, int type, const void* data, std::size_t size)
{
    const std::size_t length = RTA_LENGTH(size);
    if (NLMSG_ALIGN(message->nlmsg_len) + RTA_ALIGN(length) > room)
        return;
    auto* attribute = reinterpret_cast<rtattr*>(reinterpret_cast<char*>(message) + NLMSG_ALIGN(message->nlmsg_len));
    attribute->rta_type = static_cast<unsigned short>(type);
    attribute->rta_len = static_cast<unsigned short>(length);
    std::memcpy(RTA_DATA(attribute), data, size);
    message->nlmsg_len = static_cast<__u32>(NLMSG_ALIGN(message->nlmsg_len) + RTA_ALIGN(length));
}

// One rtnetlink get request: header, body, room for an attribute.
template <class Body>
struct Request
{
    nlmsghdr header;
    Body body;
    char attributes[32];
};

// Without NLM_F_DUMP the kernel answers about the single entry named by the address attribute;
// sequence 1 is what ask matches answers against.
template <class Body>
Request<Body> getRequest(int type, std::uint32_t address, int addressAttribute)
{
    Request<Body> request{};
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(Body));
    request.header.nlmsg_type = static_cast<__u16>(type);
    request.header.nlmsg_flags = NLM_F_REQUEST;
    request.header.nlmsg_seq = 1;
    addAttribute(&request.header, sizeof request, addressAttribute, &address, 4);
    return request;
}

// Groups 0 gives a socket for requests only; RTMGRP_NEIGH also receives the kernel's
// neighbour-table changes. The kernel picks the port id. Invalid on any failure.
FileDescriptor netlinkSocket(unsigned groups)
{
    FileDescriptor fd(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
    if (!fd.valid())
        return fd;
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = groups;
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
        return FileDescriptor();
    return fd;
}

// Sends one request and hands the first answer of the expected type to
// `take`; false for an error answer or no answer.
template <class Take>
bool ask(const nlmsghdr* request, int answerType, Take take)
{
    // A fresh socket per request, closed when fd goes out of scope, so no answer meant for another
    // call can reach it.
    FileDescriptor fd = netlinkSocket(0);
    if (!fd.valid())
        return false;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd.get(), request, request->nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0)
        return false;
    alignas(nlmsghdr) char buffer[8192];
    for (;;) {
        pollfd p{fd.get(), POLLIN, 0};
        // The kernel answers a single get at once; the limit only guards
        // against a kernel that stays silent.
        if (::poll(&p, 1, 1000) <= 0)
            return false;
        const ssize_t got = ::recv(fd.get(), buffer, sizeof buffer, 0);
        if (got <= 0)
            return false;
        auto length = static_cast<unsigned>(got);
        // A datagram may carry several messages. The first of the wanted type decides, and its
        // result is take's. An error or done message with our sequence ends with false.
        for (auto* m = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(m, length); m = NLMSG_NEXT(m, length)) {
            if (m->nlmsg_seq != request->nlmsg_seq)
                continue;
            if (m->nlmsg_type == NLMSG_ERROR || m->nlmsg_type == NLMSG_DONE)
                return false;
            if (m->nlmsg_type == answerType)
                return take(m);
        }
    }
}

// present is set once a message about the address on the interface was read; state holds its NUD_
// bits; hardware may be empty.
struct NeighbourEntry
{
    bool present = false;
    int state = 0;
    std::vector<unsigned char> hardware;
};

// A neighbour message about the address on the interface, or nothing.
bool readNeighbour(const nlmsghdr* m, std::uint32_t address, int interfaceIndex, NeighbourEntry& entry)
{
    if (m->nlmsg_type != RTM_NEWNEIGH || m->nlmsg_len < NLMSG_LENGTH(sizeof(ndmsg)))
        return false;
    const auto* neighbour = static_cast<const ndmsg*>(NLMSG_DATA(m));
    if (neighbour->ndm_family != AF_INET || neighbour->ndm_ifindex != interfaceIndex)
        return false;
    bool ours = false;
    std::vector<unsigned char> hardware;
    int length = static_cast<int>(m->nlmsg_len - NLMSG_LENGTH(sizeof(ndmsg)));
    for (auto* a = reinterpret_cast<rtattr*>(const_cast<char*>(reinterpret_cast<const char*>(neighbour)) + NLMSG_ALIGN(sizeof(ndmsg)));
         RTA_OK(a, length); a = RTA_NEXT(a, length)) {
        if (a->rta_type == NDA_DST && RTA_PAYLOAD(a) == 4)
            ours = std::memcmp(RTA_DATA(a), &address, 4) == 0;
        else if (a->rta_type == NDA_LLADDR)
            hardware.assign(static_cast<unsigned char*>(RTA_DATA(a)),
                            static_cast<unsigned char*>(RTA_DATA(a)) + RTA_PAYLOAD(a));
    }
    // A message about another address leaves entry as it was, so the event loop can feed every
    // message through here.
    if (!ours)
        return false;
    entry.present = true;
    entry.state = neighbour->ndm_state;
    entry.hardware = std::move(hardware);
    return true;
}

// An entry the kernel does not hold, or a failed ask, gives a default entry with present false.
NeighbourEntry lookUp(std::uint32_t address, int interfaceIndex)
{
    auto request = getRequest<ndmsg>(RTM_GETNEIGH, address, NDA_DST);
    request.body.ndm_family = AF_INET;
    request.body.ndm_ifindex = interfaceIndex;
    NeighbourEntry entry;
    ask(&request.header, RTM_NEWNEIGH,
        [&](const nlmsghdr* m) { return readNeighbour(m, address, interfaceIndex, entry); });
    return entry;
}

bool hasHardwareAddress(const NeighbourEntry& entry)
{
    if (!entry.present || entry.hardware.empty())
        return false;
    // Only these states count; INCOMPLETE, FAILED and NOARP entries do not, even when they carry a
    // link-layer attribute.
    return (entry.state & (NUD_REACHABLE | NUD_STALE | NUD_DELAY | NUD_PROBE | NUD_PERMANENT)) != 0;
}

// The interface's own Ethernet address; false for an interface that does
// not resolve by ARP.
bool ownHardwareAddress(int interfaceIndex, unsigned char (&hardware)[kHardwareLength])
{
    ifreq request{};
    // if_indextoname writes at most IF_NAMESIZE bytes, its end included:
    // exactly what ifr_name holds.
    static_assert(sizeof request.ifr_name == IF_NAMESIZE);
    if (::if_indextoname(static_cast<unsigned>(interfaceIndex), request.ifr_name) == nullptr)
        return false;
    FileDescriptor fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!fd.valid() || ::ioctl(fd.get(), SIOCGIFFLAGS, &request) != 0 || (request.ifr_flags & IFF_NOARP) != 0)
        return false;
    if (::ioctl(fd.get(), SIOCGIFHWADDR, &request) != 0 || request.ifr_hwaddr.sa_family != ARPHRD_ETHER)
        return false;
    std::memcpy(hardware, request.ifr_hwaddr.sa_data, kHardwareLength);
    return true;
}

// An ARP request of our own on the interface; the socket then receives the
// answers. Invalid when this process may not open a packet socket.
FileDescriptor sendArpRequest(const NeighbourRoute& route, std::uint32_t address)
{
    unsigned char own[kHardwareLength];
    if (!ownHardwareAddress(route.interfaceIndex, own))
        return FileDescriptor();
    // Opening an AF_PACKET socket needs CAP_NET_RAW; without it the caller falls back to
    // sendDatagram.
    FileDescriptor fd(::socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, htons(ETH_P_ARP)));
    if (!fd.valid())
        return fd;
    sockaddr_ll link{};
    link.sll_family = AF_PACKET;
    link.sll_protocol = htons(ETH_P_ARP);
    link.sll_ifindex = route.interfaceIndex;
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&link), sizeof link) != 0)
        return FileDescriptor();
    ArpPacket packet{};
    packet.header.ar_hrd = htons(ARPHRD_ETHER);
    packet.header.ar_pro = htons(ETH_P_IP);
    packet.header.ar_hln = kHardwareLength;
    packet.header.ar_pln = 4;
    packet.header.ar_op = htons(ARPOP_REQUEST);
    std::memcpy(packet.senderHardware, own, kHardwareLength);
    // The sender address is the route's preferred source, 0 when the route named none; the target
    // hardware stays zero, being unknown.
    std::memcpy(packet.senderAddress, &route.source, 4);
    std::memcpy(packet.targetAddress, &address, 4);
    link.sll_halen = kHardwareLength;
    // The destination is the Ethernet broadcast address; with SOCK_DGRAM the kernel builds the
    // link header from sll_addr.
    std::memset(link.sll_addr, 0xFF, kHardwareLength);
    if (::sendto(fd.get(), &packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&link), sizeof link) < 0)
        return FileDescriptor();
    return fd;
}

// Makes the kernel resolve the address: a datagram to the discard port
// needs the neighbour's hardware address before it can leave.
void sendDatagram(std::uint32_t address)
{
    FileDescriptor fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!fd.valid())
        return;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    // Port 9 is the discard port. The empty datagram is sent without waiting and its result is
    // ignored: only the resolution it starts matters.
    to.sin_port = htons(9);
    to.sin_addr.s_addr = address;
    (void)::sendto(fd.get(), "", 0, MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

// The sender of an ARP answer from the address, when the packet is one.
bool readArpAnswer(int fd, std::uint32_t address, std::vector<unsigned char>& hardware)
{
    ArpPacket packet{};
    // MSG_DONTWAIT keeps a spurious wakeup from blocking the loop; one packet is taken per call,
    // and one shorter than 28 bytes is no answer.
    const ssize_t got = ::recv(fd, &packet, sizeof packet, MSG_DONTWAIT);
    if (got < static_cast<ssize_t>(sizeof packet))
        return false;
    if (packet.header.ar_hrd != htons(ARPHRD_ETHER) || packet.header.ar_pro != htons(ETH_P_IP)
        || packet.header.ar_hln != kHardwareLength || packet.header.ar_pln != 4
        || packet.header.ar_op != htons(ARPOP_REPLY) || std::memcmp(packet.senderAddress, &address, 4) != 0)
        return false;
    hardware.assign(packet.senderHardware, packet.senderHardware + kHardwareLength);
    return true;
}

} // namespace

// dst_len 32 asks for the route to this exact host, the one the kernel would use for sending.
NeighbourRoute routeTo(std::uint32_t address)
{
    auto request = getRequest<rtmsg>(RTM_GETROUTE, address, RTA_DST);
    request.body.rtm_family = AF_INET;
    request.body.rtm_dst_len = 32;

    NeighbourRoute result;
    bool gateway = false;
    ask(&request.header, RTM_NEWROUTE, [&](const nlmsghdr* m) {
        const auto* route = static_cast<const rtmsg*>(NLMSG_DATA(m));
        // Local, broadcast, unreachable and other non-unicast routes leave the result off link;
        // returning true ends the ask either way.
        if (route->rtm_type != RTN_UNICAST)
            return true;
        int length = static_cast<int>(m->nlmsg_len - NLMSG_LENGTH(sizeof(rtmsg)));
        for (auto* a = RTM_RTA(const_cast<rtmsg*>(route)); RTA_OK(a, length); a = RTA_NEXT(a, length)) {
            if (a->rta_type == RTA_OIF && RTA_PAYLOAD(a) >= sizeof(int))
                std::memcpy(&result.interfaceIndex, RTA_DATA(a), sizeof(int));
            else if (a->rta_type == RTA_GATEWAY)
                gateway = true;
            else if (a->rta_type == RTA_PREFSRC && RTA_PAYLOAD(a) == 4)
                std::memcpy(&result.source, RTA_DATA(a), 4);
        }
        // Through a gateway the address resolved would be the gateway's, so such a route is off
        // link.
        result.onLink = !gateway && result.interfaceIndex > 0;
        return true;
    });
    // The interface must also resolve by ARP with an Ethernet address, which rules out loopback.
    if (result.onLink) {
        unsigned char own[kHardwareLength];
        result.onLink = ownHardwareAddress(result.interfaceIndex, own);
    }
    return result;
}

std::vector<unsigned char> neighbourHardwareAddress(std::uint32_t address, int timeoutMs, int cancelFd)
{
    const NeighbourRoute route = routeTo(address);
    if (!route.onLink)
        return {};
    // A timeout of 0 or below still allows the first table look: the loop then finds no time left
    // and returns empty.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);

    // Listening before the first look closes the window in which the entry
    // could change unseen.
    FileDescriptor events = netlinkSocket(RTMGRP_NEIGH);
    NeighbourEntry entry = lookUp(address, route.interfaceIndex);
    if (hasHardwareAddress(entry))
        return entry.hardware;
    // From here only what the kernel says after our request counts: an
    // earlier failure is not this one's.
    entry = NeighbourEntry();

    // An invalid packets descriptor is -1, which poll ignores, as it does events or cancelFd when
    // they are -1.
    FileDescriptor packets = sendArpRequest(route, address);
    if (!packets.valid())
        sendDatagram(address);

    alignas(nlmsghdr) char buffer[8192];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return {};
        pollfd fds[3] = {{events.get(), POLLIN, 0}, {packets.get(), POLLIN, 0}, {cancelFd, POLLIN, 0}};
        const int ready = ::poll(fds, 3, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        // A timeout, any other poll error, or a readable cancel descriptor ends the wait with
        // empty; cancelFd is only watched, never read.
        if (ready <= 0 || (fds[2].revents & POLLIN) != 0)
            return {};
        // An ARP reply from the address ends the wait at once; any other packet is consumed and
        // the loop goes on.
        if (fds[1].revents & POLLIN) {
            std::vector<unsigned char> hardware;
            if (readArpAnswer(packets.get(), address, hardware))
                return hardware;
        }
        // POLLERR is included because a netlink socket whose receive buffer overflowed reports it,
        // and recv then fails with ENOBUFS.
        if (fds[0].revents & (POLLIN | POLLERR)) {
            const ssize_t got = ::recv(events.get(), buffer, sizeof buffer, MSG_DONTWAIT);
            if (got < 0 && errno == ENOBUFS) {
                // Events were lost: ask the table itself.
                entry = lookUp(address, route.interfaceIndex);
            } else if (got > 0) {
                auto length = static_cast<unsigned>(got);
                for (auto* m = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(m, length); m = NLMSG_NEXT(m, length))
                    readNeighbour(m, address, route.interfaceIndex, entry);
            }
            if (hasHardwareAddress(entry))
                return entry.hardware;
            // NUD_FAILED means the kernel gave up resolving; this ends the wait early only without
            // an ARP socket, since with one a reply might still come directly.
            if (entry.present && (entry.state & NUD_FAILED) != 0 && !packets.valid())
                return {};
        }
    }
}

// Two hex digits per byte, with a colon after all but the last: {0x0A, 0x1B} gives "0A:1B", and no
// bytes give "". part holds "XX:" and its terminator.
std::string hardwareAddressText(const std::vector<unsigned char>& bytes)
{
    std::string text;
    char part[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(part, sizeof part, i + 1 < bytes.size() ? "%02X:" : "%02X", bytes[i]);
        text += part;
    }
    return text;
}

} // namespace platform
