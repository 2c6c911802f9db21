#include "platform/icmp/OrvIcmp.h"

#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>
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


// What came back for one request: an echo reply or an error report.
struct Arrival
{
    std::uint16_t id = 0;
    std::uint16_t sequence = 0;
    std::uint32_t status = ORV_ICMP_SUCCESS;
    std::uint32_t from = 0;
    int ttl = 0;
    Clock::time_point at;
    std::vector<unsigned char> data;  // an echo reply's data
};

struct Handle;

struct Waiter
{
    std::uint32_t key = 0;
    Handle* owner = nullptr;  // whose request this is
    bool done = false;  // guarded by the socket's lock
    Arrival arrival;
    std::condition_variable wake;
};

// One ICMP socket and the requests waiting for their replies on it. A raw
// socket is handed every ICMP message of its network namespace, so one raw
// socket per namespace serves all raw handles of the process, and what it
// reads goes to the waiting request by identifier and sequence: a reply is
// read once, not once per handle. An unprivileged socket gets only its own
// replies from the kernel; each handle keeps its own.
// A cancelled request's waiter is woken where it sleeps: on its condition
// variable, or, while it reads for all, in its poll through wakeFd.
// Lock: lock guards reading, reader, woken, wakeFd's opening, waiters and
// the cancel marks of the socket's handles; no other lock is taken under it.
struct Socket
{
    int fd = -1;
    bool raw = false;
    std::mutex lock;
    // Some waiter is reading the socket on behalf of all of them; the others
    // sleep until it hands them their reply or the reading.
    bool reading = false;
    Waiter* reader = nullptr;  // while reading
    // An eventfd the reader polls beside the socket, opened with the first
    // request; it holds a count only while woken is set.
    int wakeFd = -1;
    bool woken = false;
    std::unordered_map<std::uint32_t, Waiter*> waiters;

    Socket() = default;
    ~Socket()
    {
        if (fd >= 0)
            ::close(fd);
        if (wakeFd >= 0)
            ::close(wakeFd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // A raw socket's replies are told apart by the handle's identifier; an
    // unprivileged socket's identifier is the kernel's, the same for all.
    std::uint32_t key(std::uint16_t id, std::uint16_t sequence) const
    {
        return raw ? static_cast<std::uint32_t>(id) << 16 | sequence : sequence;
    }
};

struct Handle
{
    std::shared_ptr<Socket> socket;
    std::uint16_t id = 0;  // the echo identifier of this handle's requests
    std::uint16_t sequence = 0;
    std::mutex lock;  // one request at a time
    // Under the socket's lock: requests end unsent until resumed; the
    // request under way, if any.
    bool cancelled = false;
    Waiter* waiting = nullptr;
};

// The shared raw sockets by network namespace (device and inode of
// /proc/thread-self/ns/net). A socket keeps its namespace alive, so the
// inode of a live entry is never handed to another namespace.
std::mutex rawLock;
std::map<std::pair<dev_t, ino_t>, std::weak_ptr<Socket>> rawSockets;  // guarded by rawLock

std::shared_ptr<Socket> openRaw()
{
    auto socket = std::make_shared<Socket>();
    socket->fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_ICMP);
    if (socket->fd < 0)
        return nullptr;
    socket->raw = true;
    IcmpFilter filter{~((1u << ICMP_ECHOREPLY) | (1u << ICMP_DEST_UNREACH) | (1u << ICMP_SOURCE_QUENCH)
                        | (1u << ICMP_TIME_EXCEEDED) | (1u << ICMP_PARAMETERPROB))};
    ::setsockopt(socket->fd, SOL_RAW, kIcmpFilter, &filter, sizeof filter);
    // A sweep's replies arrive together; the default buffer drops some.
    const int buffer = 1 << 20;
    ::setsockopt(socket->fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    return socket;
}

// The raw socket of the calling thread's network namespace, opened on
// first use; null with errno set when raw sockets are refused.
std::shared_ptr<Socket> sharedRaw()
{
    struct stat here{};
    if (::stat("/proc/thread-self/ns/net", &here) != 0)
        return openRaw();  // no way to tell namespaces apart: not shared
    const auto key = std::make_pair(here.st_dev, here.st_ino);
    std::lock_guard<std::mutex> guard(rawLock);
    auto& slot = rawSockets[key];
    std::shared_ptr<Socket> socket = slot.lock();
    if (!socket) {
        socket = openRaw();
        if (!socket) {
            const int error = errno;
            rawSockets.erase(key);
            errno = error;
            return nullptr;
        }
        slot = socket;
    }
    return socket;
}

// Reads an IP_TTL control message, if one came.
int controlTtl(msghdr& message)
{
    int ttl = 0;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c))
        if (c->cmsg_level == SOL_IP && c->cmsg_type == IP_TTL)
            std::memcpy(&ttl, CMSG_DATA(c), sizeof ttl);
    return ttl;
}

// The error queue of an unprivileged socket: reports about its requests.
bool readError(int fd, std::vector<unsigned char>& in, std::vector<Arrival>& out)
{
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
    const ssize_t n = ::recvmsg(fd, &message, MSG_ERRQUEUE | MSG_DONTWAIT);
    if (n < 0)
        return false;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != SOL_IP || c->cmsg_type != IP_RECVERR)
            continue;
        const auto* error = reinterpret_cast<const sock_extended_err*>(CMSG_DATA(c));
        if (error->ee_origin != SO_EE_ORIGIN_ICMP || static_cast<std::size_t>(n) < sizeof(icmphdr))
            continue;
        const std::uint32_t status = errorStatus(error->ee_type, error->ee_code);
        if (status == 0)
            continue;
        // The payload is our own request's header.
        const auto* ours = reinterpret_cast<const icmphdr*>(in.data());
        Arrival a;
        a.id = ntohs(ours->un.echo.id);
        a.sequence = ntohs(ours->un.echo.sequence);
        a.status = status;
        a.from = reinterpret_cast<const sockaddr_in*>(SO_EE_OFFENDER(error))->sin_addr.s_addr;
        a.at = Clock::now();
        out.push_back(std::move(a));
    }
    return true;
}

// One message from the socket's receive queue; false when none is left.
bool readOne(const Socket& s, std::vector<unsigned char>& in, std::vector<Arrival>& out)
{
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
    const ssize_t got = ::recvmsg(s.fd, &message, MSG_DONTWAIT);
    if (got < 0)
        return errno == EINTR;
    const Clock::time_point at = Clock::now();
    int ttl = controlTtl(message);
    const unsigned char* icmp = in.data();
    std::size_t length = static_cast<std::size_t>(got);
    if (s.raw) {
        if (length < sizeof(iphdr))
            return true;
        const auto* ip = reinterpret_cast<const iphdr*>(in.data());
        const std::size_t headerLength = ip->ihl * 4u;
        if (headerLength < sizeof(iphdr) || length < headerLength)
            return true;
        ttl = ip->ttl;
        icmp += headerLength;
        length -= headerLength;
    }
    if (length < sizeof(icmphdr))
        return true;
    const auto* answer = reinterpret_cast<const icmphdr*>(icmp);
    Arrival a;
    a.from = from.sin_addr.s_addr;
    a.ttl = ttl;
    a.at = at;
    if (answer->type == ICMP_ECHOREPLY) {
        a.id = ntohs(answer->un.echo.id);
        a.sequence = ntohs(answer->un.echo.sequence);
        a.data.assign(icmp + sizeof(icmphdr), icmp + length);
        out.push_back(std::move(a));
        return true;
    }
    // Error reports reach an unprivileged socket through its error queue.
    const std::uint32_t status = errorStatus(answer->type, answer->code);
    if (!s.raw || status == 0)
        return true;
    // An error report quotes the IP header and the first 8 bytes of the
    // request it is about.
    const unsigned char* quoted = icmp + sizeof(icmphdr);
    const std::size_t quotedLength = length - sizeof(icmphdr);
    if (quotedLength < sizeof(iphdr))
        return true;
    const auto* inner = reinterpret_cast<const iphdr*>(quoted);
    const std::size_t innerHeader = inner->ihl * 4u;
    if (innerHeader < sizeof(iphdr) || quotedLength < innerHeader + sizeof(icmphdr))
        return true;
    const auto* request = reinterpret_cast<const icmphdr*>(quoted + innerHeader);
    if (inner->protocol != IPPROTO_ICMP || request->type != ICMP_ECHO)
        return true;
    a.id = ntohs(request->un.echo.id);
    a.sequence = ntohs(request->un.echo.sequence);
    a.status = status;
    out.push_back(std::move(a));
    return true;
}

// Everything the socket holds now, replies and error reports.
void readAll(const Socket& s, std::vector<Arrival>& out)
{
    // Once per thread: a fresh 64 KiB buffer per read would cost more than
    // the read.
    thread_local std::vector<unsigned char> in(65536);
    if (!s.raw)
        while (readError(s.fd, in, out)) {
        }
    while (readOne(s, in, out)) {
    }
}

// Waits until `w` has its reply, the deadline passed or its handle was
// cancelled, reading the socket itself while no other waiter does. Takes
// `w` out of the socket's waiters. ORV_ICMP_SUCCESS when the reply came
// (in w.arrival), else ORV_ICMP_CANCELLED or ORV_ICMP_REQ_TIMED_OUT.
std::uint32_t await(Socket& s, Waiter& w, Clock::time_point deadline)
{
    std::unique_lock<std::mutex> guard(s.lock);
    std::vector<Arrival> arrived;
    while (!w.done && !w.owner->cancelled) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            break;
        if (s.reading) {
            w.wake.wait_until(guard, deadline);
            continue;
        }
        s.reading = true;
        s.reader = &w;
        guard.unlock();
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        pollfd p[2] = {{s.fd, POLLIN, 0}, {s.wakeFd, POLLIN, 0}};
        arrived.clear();
        if (::poll(p, 2, static_cast<int>(left)) > 0 && p[0].revents != 0)
            readAll(s, arrived);
        guard.lock();
        s.reading = false;
        s.reader = nullptr;
        if (s.woken) {
            // Emptied before the next reader polls it.
            eventfd_t count = 0;
            ::eventfd_read(s.wakeFd, &count);
            s.woken = false;
        }
        for (Arrival& a : arrived) {
            const auto it = s.waiters.find(s.key(a.id, a.sequence));
            if (it == s.waiters.end() || it->second->done)
                continue;
            it->second->arrival = std::move(a);
            it->second->done = true;
            it->second->wake.notify_one();
        }
        // The reading passes on: to this waiter again at the top of the
        // loop, or to another one still waiting once this one leaves.
        // A cancelled waiter is on its way out and would not read.
        for (auto& [key, other] : s.waiters)
            if (other != &w && !other->done && !other->owner->cancelled) {
                other->wake.notify_one();
                break;
            }
    }
    s.waiters.erase(w.key);
    w.owner->waiting = nullptr;
    if (w.done)
        return ORV_ICMP_SUCCESS;
    return w.owner->cancelled ? ORV_ICMP_CANCELLED : ORV_ICMP_REQ_TIMED_OUT;
}

// Stores a reply (status, sender, time and the data that came back).
std::uint32_t store(OrvIcmpEchoReply* reply, std::uint32_t replySize, const Arrival& a, Clock::time_point sent)
{
    reply->status = a.status;
    reply->address = a.from;
    reply->roundTripTime = static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(a.at - sent).count());
    const std::size_t room = replySize - sizeof(OrvIcmpEchoReply);
    const std::size_t kept = a.data.size() < room ? a.data.size() : room;
    auto* place = reinterpret_cast<unsigned char*>(reply) + sizeof(OrvIcmpEchoReply);
    if (kept > 0)
        std::memcpy(place, a.data.data(), kept);
    reply->data = place;
    reply->dataSize = static_cast<std::uint16_t>(kept);
    reply->options.ttl = static_cast<unsigned char>(a.ttl);
    return 1;
}

} // namespace

extern "C" {

void* IcmpCreateFile(void)
{
    auto socket = std::make_shared<Socket>();
    socket->fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_ICMP);
    const int datagramError = errno;
    if (socket->fd < 0) {
        socket = sharedRaw();
        if (!socket) {
            // Both refused: the first refusal names the lack of permission
            // best (the group is not in net.ipv4.ping_group_range).
            const int rawError = errno;
            errno = datagramError == EACCES || datagramError == EPERM ? datagramError : rawError;
            return nullptr;
        }
    }
    auto* handle = new (std::nothrow) Handle;
    if (handle == nullptr) {
        errno = ENOMEM;
        return nullptr;
    }
    const int on = 1;
    if (socket->raw) {
        // Distinct per handle, so parallel requests never take each other's
        // replies for their own.
        static std::atomic<std::uint16_t> next{static_cast<std::uint16_t>(::getpid() * 7919u)};
        handle->id = next.fetch_add(1);
    } else {
        // The kernel makes the socket's port the echo identifier and hands
        // it only replies that carry it.
        sockaddr_in local{};
        local.sin_family = AF_INET;
        socklen_t length = sizeof local;
        if (::bind(socket->fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0
            || ::getsockname(socket->fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
            const int error = errno;
            delete handle;
            errno = error;
            return nullptr;
        }
        handle->id = ntohs(local.sin_port);
        ::setsockopt(socket->fd, SOL_IP, IP_RECVERR, &on, sizeof on);
        ::setsockopt(socket->fd, SOL_IP, IP_RECVTTL, &on, sizeof on);
    }
    handle->socket = std::move(socket);
    return handle;
}

int IcmpCloseHandle(void* h)
{
    auto* handle = static_cast<Handle*>(h);
    if (handle == nullptr)
        return 0;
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
    const int ttl = options != nullptr ? options->ttl : 64;
    const int tos = options != nullptr ? options->tos : 0;
    if (ttl < 1) {
        reply->status = ORV_ICMP_BAD_OPTION;
        return 0;
    }

    std::lock_guard<std::mutex> guard(handle->lock);
    Socket& s = *handle->socket;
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

    // TTL and TOS travel with the packet: the raw socket is shared, so its
    // own settings would be another thread's as well.
    alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(int)) * 2] = {};
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = destination;
    iovec io{packet.data(), packet.size()};
    msghdr message{};
    message.msg_name = &to;
    message.msg_namelen = sizeof to;
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&message);
    c->cmsg_level = SOL_IP;
    c->cmsg_type = IP_TTL;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &ttl, sizeof ttl);
    c = CMSG_NXTHDR(&message, c);
    c->cmsg_level = SOL_IP;
    c->cmsg_type = IP_TOS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &tos, sizeof tos);

    Waiter w;
    w.key = s.key(handle->id, sequence);
    w.owner = handle;
    {
        std::lock_guard<std::mutex> socketGuard(s.lock);
        if (handle->cancelled) {
            reply->status = ORV_ICMP_CANCELLED;
            return 0;
        }
        if (s.wakeFd < 0)
            s.wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (s.wakeFd < 0) {
            reply->status = ORV_ICMP_NO_RESOURCES;
            return 0;
        }
        s.waiters[w.key] = &w;
        handle->waiting = &w;
    }
    const Clock::time_point sent = Clock::now();
    if (::sendmsg(s.fd, &message, MSG_NOSIGNAL) < 0) {
        const int error = errno;
        {
            std::lock_guard<std::mutex> socketGuard(s.lock);
            s.waiters.erase(w.key);
            handle->waiting = nullptr;
        }
        reply->status = error == EINVAL ? static_cast<std::uint32_t>(ORV_ICMP_BAD_OPTION) : sendStatus(error);
        return 0;
    }
    const std::uint32_t outcome = await(s, w, sent + std::chrono::milliseconds(timeoutMs));
    if (outcome == ORV_ICMP_SUCCESS)
        return store(reply, replySize, w.arrival, sent);
    reply->status = outcome;
    return 0;
}

int IcmpCancelEcho(void* h)
{
    auto* handle = static_cast<Handle*>(h);
    if (handle == nullptr)
        return 0;
    Socket& s = *handle->socket;
    std::lock_guard<std::mutex> guard(s.lock);
    handle->cancelled = true;
    Waiter* w = handle->waiting;
    if (w == nullptr)
        return 1;
    if (s.reader != w) {
        w->wake.notify_one();
    } else if (!s.woken) {
        // The reader empties it under this lock once its poll returns.
        s.woken = ::eventfd_write(s.wakeFd, 1) == 0;
    }
    return 1;
}

int IcmpResumeEcho(void* h)
{
    auto* handle = static_cast<Handle*>(h);
    if (handle == nullptr)
        return 0;
    Socket& s = *handle->socket;
    std::lock_guard<std::mutex> guard(s.lock);
    handle->cancelled = false;
    return 1;
}

} // extern "C"
