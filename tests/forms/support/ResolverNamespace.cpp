/*
 * Builds the namespace in one constructor pass: the private files in a temporary folder, then
 * unshare, private mount propagation, bind mounts over /etc, loopback up, and a UDP socket on port
 * 53 served by a thread. Each step that fails records why_ and returns, so ready_ stays false. The
 * server thread and the test thread share holding_ under lock_, and released_ wakes a held query.
 * The destructor stops the thread by writing to the wake pipe.
 */
#include "ResolverNamespace.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// Reads the current errno, so it has to be called right after the call that failed.
std::string failed(const std::string& step)
{
    return step + ": " + std::strerror(errno);
}

bool writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

} // namespace

ResolverNamespace& ResolverNamespace::enter(const std::string& hostsText)
{
    // Later calls ignore hostsText, and a first construction that failed is handed out again with
    // why() still set.
    static ResolverNamespace* const instance = new ResolverNamespace(hostsText);  // lives to exit
    return *instance;
}

ResolverNamespace::ResolverNamespace(const std::string& hostsText)
{
    char pattern[] = "/tmp/orv-resolver-XXXXXX";
    if (!::mkdtemp(pattern)) {
        why_ = failed("mkdtemp");
        return;
    }
    folder_ = pattern;
    if (!writeFile(folder_ + "/hosts", hostsText) || !writeFile(folder_ + "/resolv.conf", "") ||
        !writeFile(folder_ + "/nsswitch.conf", "hosts: files dns\n")) {
        why_ = "cannot write the namespace's files";
        return;
    }
    if (::unshare(CLONE_NEWNS | CLONE_NEWNET) != 0) {
        why_ = failed("unshare (needs root)");
        return;
    }
    // Without private propagation, the bind mounts over /etc could propagate back into the host's
    // mount namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        why_ = failed("make mounts private");
        return;
    }
    for (const char* name : {"hosts", "resolv.conf", "nsswitch.conf"}) {
        const std::string target = std::string("/etc/") + name;
        if (::mount((folder_ + "/" + name).c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            why_ = failed("bind " + target);
            return;
        }
    }
    // A new network namespace starts with loopback down, so the flags are read and written back
    // with IFF_UP set, through a throwaway socket.
    const int control = ::socket(AF_INET, SOCK_DGRAM, 0);
    ifreq request {};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    // The comma expression sets IFF_UP only after SIOCGIFFLAGS succeeded, and the chain stops at
    // the first call that fails.
    const bool up = control >= 0 && ::ioctl(control, SIOCGIFFLAGS, &request) == 0 &&
                    (request.ifr_flags |= IFF_UP, ::ioctl(control, SIOCSIFFLAGS, &request) == 0);
    if (control >= 0)
        ::close(control);
    if (!up) {
        why_ = failed("loopback up");
        return;
    }
    socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(53);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        why_ = failed("stub DNS on 127.0.0.1:53");
        return;
    }
    if (::pipe2(wake_, O_CLOEXEC) != 0) {
        why_ = failed("pipe");
        return;
    }
    // The thread starts only once the socket and both pipe ends are open, so serve() never polls a
    // -1 descriptor.
    server_ = std::thread([this] { serve(); });
    ready_ = true;
}

ResolverNamespace::~ResolverNamespace()
{
    // Releasing first lets a query blocked in the wait be answered and return to poll, where the
    // byte on the wake pipe ends the loop.
    if (server_.joinable()) {
        release();
        (void)::write(wake_[1], "x", 1);
        server_.join();
    }
    for (int fd : {socket_, wake_[0], wake_[1]})
        if (fd >= 0)
            ::close(fd);
}

void ResolverNamespace::hold()
{
    std::lock_guard guard(lock_);
    holding_ = true;
}

void ResolverNamespace::release()
{
    {
        std::lock_guard guard(lock_);
        holding_ = false;
    }
    released_.notify_all();
}

// Blocks in poll on the socket and the wake pipe. Any event on the pipe ends the thread, even if a
// query is also waiting.
void ResolverNamespace::serve()
{
    std::vector<unsigned char> packet(1500);
    for (;;) {
        pollfd fds[2] = {{socket_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        // A poll cut short by a signal leaves both revents at zero, so the loop polls again.
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        if (fds[1].revents)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        sockaddr_in peer {};
        socklen_t peerSize = sizeof peer;
        const ssize_t n = ::recvfrom(socket_, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&peer),
                                     &peerSize);
        // Anything shorter than the twelve-byte DNS header is dropped without an answer.
        if (n < 12)
            continue;
        // Counted before the hold, so queries() shows a held query as soon as it arrives.
        ++queries_;
        {
            std::unique_lock guard(lock_);
            // The predicate covers spurious wakeups. release() clears holding_ before notify_all,
            // so the held query goes on to be answered. Only the n received bytes are sent back,
            // which echoes the question section unchanged.
            released_.wait(guard, [this] { return !holding_; });
        }
        // The question echoed, flagged as a response with "no such name".
        packet[2] = static_cast<unsigned char>(0x80 | (packet[2] & 0x79));  // QR, opcode, RD kept
        packet[3] = 0x80 | 3;                                               // RA, NXDOMAIN
        for (int i = 6; i < 12; ++i)
            packet[i] = 0;  // no answer, authority or additional records
        (void)::sendto(socket_, packet.data(), static_cast<size_t>(n), 0, reinterpret_cast<sockaddr*>(&peer),
                       peerSize);
    }
}
