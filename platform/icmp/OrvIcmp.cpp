#include "platform/icmp/OrvIcmp.h"

#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The raw socket's type filter (linux/icmp.h, whose other names clash with
// the C library's): a set bit blocks that ICMP type.
constexpr int kIcmpFilter = 1;
struct IcmpFilter
{
    std::uint32_t data;
};

struct Handle
{
    int fd = -1;
    bool raw = false;      // a raw socket: IP headers arrive, ids are ours to pick
    std::uint16_t id = 0;  // the echo identifier of this handle's requests
    std::uint16_t sequence = 0;
    std::mutex lock;       // one request at a time
};

std::uint16_t checksum(const unsigned char* data, std::size_t size)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        sum += static_cast<std::uint32_t>(data[i] << 8 | data[i + 1]);
    if (size % 2)
        sum += static_cast<std::uint32_t>(data[size - 1] << 8);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

std::uint32_t unreachableStatus(int code)
{
    switch (code) {
    case ICMP_NET_UNREACH:
    case ICMP_NET_UNKNOWN:
    case ICMP_NET_ANO:
    case ICMP_NET_UNR_TOS:
        return ORV_ICMP_DEST_NET_UNREACHABLE;
    case ICMP_PROT_UNREACH:
        return ORV_ICMP_DEST_PROT_UNREACHABLE;
    case ICMP_PORT_UNREACH:
        return ORV_ICMP_DEST_PORT_UNREACHABLE;
    case ICMP_FRAG_NEEDED:
        return ORV_ICMP_PACKET_TOO_BIG;
    case ICMP_SR_FAILED:
        return ORV_ICMP_BAD_OPTION;
    default:
        return ORV_ICMP_DEST_HOST_UNREACHABLE;
    }
}

// The status of an ICMP error report, or 0 for a type that reports no
// failure of the request (a redirect).
std::uint32_t errorStatus(int type, int code)
{
    switch (type) {
    case ICMP_DEST_UNREACH:
        return unreachableStatus(code);
    case ICMP_TIME_EXCEEDED:
        return code == ICMP_EXC_FRAGTIME ? ORV_ICMP_TTL_EXPIRED_REASSEM : ORV_ICMP_TTL_EXPIRED_TRANSIT;
    case ICMP_PARAMETERPROB:
        return ORV_ICMP_PARAM_PROBLEM;
    case ICMP_SOURCE_QUENCH:
        return ORV_ICMP_NO_RESOURCES;
    default:
        return 0;
    }
}

std::uint32_t sendStatus(int error)
{
    switch (error) {
    case ENETUNREACH:
        return ORV_ICMP_DEST_NET_UNREACHABLE;
    case EHOSTUNREACH:
    case EHOSTDOWN:
        return ORV_ICMP_DEST_HOST_UNREACHABLE;
    case EMSGSIZE:
        return ORV_ICMP_PACKET_TOO_BIG;
    case ENOBUFS:
    case ENOMEM:
        return ORV_ICMP_NO_RESOURCES;
    default:
        return ORV_ICMP_GENERAL_FAILURE;
    }
}

// Stores a reply (status, sender, time and the data that came back).
std::uint32_t store(OrvIcmpEchoReply* reply, std::uint32_t replySize, std::uint32_t status, std::uint32_t from,
                    Clock::time_point sent, const unsigned char* data, std::size_t size, int ttl)
{
    reply->status = status;
    reply->address = from;
    reply->roundTripTime = static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count());
    const std::size_t room = replySize - sizeof(OrvIcmpEchoReply);
    const std::size_t kept = size < room ? size : room;
    auto* place = reinterpret_cast<unsigned char*>(reply) + sizeof(OrvIcmpEchoReply);
    if (kept > 0)
        std::memcpy(place, data, kept);
    reply->data = place;
    reply->dataSize = static_cast<std::uint16_t>(kept);
    reply->options.ttl = static_cast<unsigned char>(ttl);
    return 1;
}

} // namespace

extern "C" {

void* IcmpCreateFile(void)
{
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    const int datagramError = errno;
    bool raw = false;
    if (fd < 0) {
        fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (fd < 0) {
            // Both refused: the first refusal names the lack of permission
            // best (the group is not in net.ipv4.ping_group_range).
            const int rawError = errno;
            errno = datagramError == EACCES || datagramError == EPERM ? datagramError : rawError;
            return nullptr;
        }
        raw = true;
    }
    auto* handle = new (std::nothrow) Handle;
    if (handle == nullptr) {
        ::close(fd);
        errno = ENOMEM;
        return nullptr;
    }
    handle->fd = fd;
    handle->raw = raw;
    const int on = 1;
    if (raw) {
        // Distinct per handle, so parallel checks never take each other's
        // replies for their own.
        static std::atomic<std::uint16_t> next{static_cast<std::uint16_t>(::getpid() * 7919u)};
        handle->id = next.fetch_add(1);
        IcmpFilter filter{~((1u << ICMP_ECHOREPLY) | (1u << ICMP_DEST_UNREACH) | (1u << ICMP_SOURCE_QUENCH)
                            | (1u << ICMP_TIME_EXCEEDED) | (1u << ICMP_PARAMETERPROB))};
        ::setsockopt(fd, SOL_RAW, kIcmpFilter, &filter, sizeof filter);
    } else {
        // The kernel makes the socket's port the echo identifier and hands
        // it only replies that carry it.
        sockaddr_in local{};
        local.sin_family = AF_INET;
        socklen_t length = sizeof local;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0
            || ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
            const int error = errno;
            ::close(fd);
            delete handle;
            errno = error;
            return nullptr;
        }
        handle->id = ntohs(local.sin_port);
        ::setsockopt(fd, SOL_IP, IP_RECVERR, &on, sizeof on);
    }
    ::setsockopt(fd, SOL_IP, IP_RECVTTL, &on, sizeof on);
    return handle;
}

int IcmpCloseHandle(void* h)
{
    auto* handle = static_cast<Handle*>(h);
    if (handle == nullptr)
        return 0;
    ::close(handle->fd);
    delete handle;
    return 1;
}

uint32_t IcmpSendEcho(void* h, uint32_t destination, const void* data, uint16_t size, const OrvIcmpOptions* options,
                      void* replyBuffer, uint32_t replySize, uint32_t timeoutMs)
{
    auto* handle = static_cast<Handle*>(h);
    if (replyBuffer == nullptr || replySize < sizeof(OrvIcmpEchoReply))
        return 0;
    auto* reply = static_cast<OrvIcmpEchoReply*>(replyBuffer);
    std::memset(reply, 0, sizeof *reply);
    if (handle == nullptr || (data == nullptr && size > 0)) {
        reply->status = ORV_ICMP_GENERAL_FAILURE;
        return 0;
    }
    if (replySize < sizeof(OrvIcmpEchoReply) + sizeof(icmphdr) + size) {
        reply->status = ORV_ICMP_BUF_TOO_SMALL;
        return 0;
    }

    std::lock_guard<std::mutex> guard(handle->lock);
    const std::uint16_t sequence = ++handle->sequence;
    std::vector<unsigned char> packet(sizeof(icmphdr) + size);
    auto* header = reinterpret_cast<icmphdr*>(packet.data());
    header->type = ICMP_ECHO;
    header->code = 0;
    header->un.echo.id = htons(handle->id);
    header->un.echo.sequence = htons(sequence);
    if (size > 0)
        std::memcpy(packet.data() + sizeof(icmphdr), data, size);
    header->checksum = 0;
    header->checksum = htons(checksum(packet.data(), packet.size()));

    const int ttl = options != nullptr ? options->ttl : 64;
    const int tos = options != nullptr ? options->tos : 0;
    if (::setsockopt(handle->fd, SOL_IP, IP_TTL, &ttl, sizeof ttl) != 0
        || ::setsockopt(handle->fd, SOL_IP, IP_TOS, &tos, sizeof tos) != 0) {
        reply->status = ORV_ICMP_BAD_OPTION;
        return 0;
    }

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = destination;
    const Clock::time_point sent = Clock::now();
    if (::sendto(handle->fd, packet.data(), packet.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0) {
        reply->status = sendStatus(errno);
        return 0;
    }

    const Clock::time_point deadline = sent + std::chrono::milliseconds(timeoutMs);
    std::vector<unsigned char> in(65536);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        pollfd p{handle->fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;

        if (p.revents & POLLERR) {
            // An error report about one of our requests (unprivileged socket).
            char control[512];
            sockaddr_in offender{};
            iovec io{in.data(), in.size()};
            msghdr message{};
            message.msg_name = &offender;
            message.msg_namelen = sizeof offender;
            message.msg_iov = &io;
            message.msg_iovlen = 1;
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            const ssize_t n = ::recvmsg(handle->fd, &message, MSG_ERRQUEUE | MSG_DONTWAIT);
            if (n < 0)
                continue;
            for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
                if (c->cmsg_level != SOL_IP || c->cmsg_type != IP_RECVERR)
                    continue;
                const auto* error = reinterpret_cast<const sock_extended_err*>(CMSG_DATA(c));
                if (error->ee_origin != SO_EE_ORIGIN_ICMP || static_cast<std::size_t>(n) < sizeof(icmphdr))
                    continue;
                const auto* ours = reinterpret_cast<const icmphdr*>(in.data());
                if (ntohs(ours->un.echo.sequence) != sequence)
                    continue;
                const std::uint32_t status = errorStatus(error->ee_type, error->ee_code);
                if (status == 0)
                    continue;
                const auto* from = reinterpret_cast<const sockaddr_in*>(SO_EE_OFFENDER(error));
                return store(reply, replySize, status, from->sin_addr.s_addr, sent, nullptr, 0, 0);
            }
            continue;
        }

        char control[256];
        sockaddr_in from{};
        iovec io{in.data(), in.size()};
        msghdr message{};
        message.msg_name = &from;
        message.msg_namelen = sizeof from;
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t got = ::recvmsg(handle->fd, &message, MSG_DONTWAIT);
        if (got < 0)
            continue;
        int replyTtl = 0;
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c))
            if (c->cmsg_level == SOL_IP && c->cmsg_type == IP_TTL)
                std::memcpy(&replyTtl, CMSG_DATA(c), sizeof replyTtl);

        const unsigned char* icmp = in.data();
        std::size_t length = static_cast<std::size_t>(got);
        if (handle->raw) {
            if (length < sizeof(iphdr))
                continue;
            const auto* ip = reinterpret_cast<const iphdr*>(in.data());
            const std::size_t headerLength = ip->ihl * 4u;
            if (headerLength < sizeof(iphdr) || length < headerLength)
                continue;
            replyTtl = ip->ttl;
            icmp += headerLength;
            length -= headerLength;
        }
        if (length < sizeof(icmphdr))
            continue;
        const auto* answer = reinterpret_cast<const icmphdr*>(icmp);
        if (answer->type == ICMP_ECHOREPLY) {
            // The kernel filters by identifier for an unprivileged socket;
            // a raw one sees every reply of the host.
            if ((handle->raw && ntohs(answer->un.echo.id) != handle->id) || ntohs(answer->un.echo.sequence) != sequence)
                continue;
            return store(reply, replySize, ORV_ICMP_SUCCESS, from.sin_addr.s_addr, sent, icmp + sizeof(icmphdr),
                         length - sizeof(icmphdr), replyTtl);
        }
        const std::uint32_t status = errorStatus(answer->type, answer->code);
        if (!handle->raw || status == 0)
            continue;
        // An error report quotes the IP header and the first 8 bytes of the
        // request it is about.
        const unsigned char* quoted = icmp + sizeof(icmphdr);
        std::size_t quotedLength = length - sizeof(icmphdr);
        if (quotedLength < sizeof(iphdr))
            continue;
        const auto* inner = reinterpret_cast<const iphdr*>(quoted);
        const std::size_t innerHeader = inner->ihl * 4u;
        if (innerHeader < sizeof(iphdr) || quotedLength < innerHeader + sizeof(icmphdr))
            continue;
        const auto* request = reinterpret_cast<const icmphdr*>(quoted + innerHeader);
        if (inner->protocol != IPPROTO_ICMP || request->type != ICMP_ECHO || ntohs(request->un.echo.id) != handle->id
            || ntohs(request->un.echo.sequence) != sequence)
            continue;
        return store(reply, replySize, status, from.sin_addr.s_addr, sent, nullptr, 0, replyTtl);
    }
    reply->status = ORV_ICMP_REQ_TIMED_OUT;
    return 0;
}

} // extern "C"
