/*
 * Builds, through iproute2 run in a shell, three network namespaces named after the process id:
 * the scanner's, which holds a bridge, and one for each peer, joined to that bridge by a veth
 * pair. enter() keeps the single instance in a function-local static, so it is built on the first
 * call and destroyed at exit. Once the script succeeds and both peer MAC addresses are read,
 * enterNamespaces() moves the thread into a private mount namespace whose /etc resolver files are
 * bind-mounted from a temporary folder, and then into the scanner's network namespace. The
 * destructor returns through the saved namespace descriptors before it deletes the namespaces and
 * the folder.
 */
#include "ScanNetwork.h"

#include "RunCommand.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace {

// Returns false when the file cannot be opened or written; the stream state after the write covers
// both cases.
bool writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

// The "link/ether" address of an interface in a namespace, upper case.
std::string macOf(const std::string& netns, const std::string& device)
{
    // In the one-line output, the 11 characters of "link/ether " are followed by the 17 characters
    // of a colon-separated MAC, so the substring below takes exactly that address.
    const CommandResult r = runCommand("ip -n " + netns + " -o link show " + device);
    const auto at = r.output.find("link/ether ");
    if (r.status != 0 || at == std::string::npos)
        return {};
    std::string mac = r.output.substr(at + 11, 17);
    for (char& c : mac)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return mac;
}

// Only the effective set changes; the permitted set is passed back unchanged, so the bit can be
// raised again later. CAP_NET_RAW is below 32, so its bit lies in the first of the two 32-bit
// words that version 3 uses.
bool setEffective(bool withRaw)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    if (withRaw)
        data[0].effective |= 1u << CAP_NET_RAW;
    else
        data[0].effective &= ~(1u << CAP_NET_RAW);
    return ::syscall(SYS_capset, &header, data) == 0;
}

} // namespace

ScanNetwork& ScanNetwork::enter()
{
    static ScanNetwork network;  // removed at exit
    return network;
}

ScanNetwork::ScanNetwork()
{
    if (::access("/usr/sbin/ip", X_OK) != 0 && ::access("/sbin/ip", X_OK) != 0) {
        why_ = "ip (package iproute2) is not installed";
        return;
    }
    // Names carry the process id, so test processes running at the same time never collide over
    // namespace names.
    const std::string id = std::to_string(::getpid());
    scanner_ = "orvscan" + id;
    peerA_ = "orvpa" + id;
    peerB_ = "orvpb" + id;
    const std::string s = " -n " + scanner_ + " ";
    // With set -e, the shell stops at the first failing command. Together with the 2>&1 below,
    // why_ then ends with that command's error.
    const std::string script =
        "set -e\n"
        "ip netns add " + scanner_ + "\n"
        "ip netns add " + peerA_ + "\n"
        "ip netns add " + peerB_ + "\n"
        "for n in " + scanner_ + " " + peerA_ + " " + peerB_ + "; do ip -n $n link set lo up; done\n"
        "ip" + s + "link add br0 type bridge\n"
        "ip" + s + "addr add " + kScanner + "/24 dev br0\n"
        "ip" + s + "link set br0 up\n"
        "ip link add sa netns " + scanner_ + " type veth peer name pa netns " + peerA_ + "\n"
        "ip link add sb netns " + scanner_ + " type veth peer name pb netns " + peerB_ + "\n"
        "for p in sa sb; do ip" + s + "link set $p master br0; ip" + s + "link set $p up; done\n"
        "ip -n " + peerA_ + " addr add " + kPeerA + "/24 dev pa\n"
        "ip -n " + peerA_ + " link set pa up\n"
        "ip -n " + peerB_ + " addr add " + kPeerB + "/24 dev pb\n"
        "ip -n " + peerB_ + " link set pb up\n"
        "ip netns exec " + peerB_ + " sh -c 'echo 1 > /proc/sys/net/ipv4/icmp_echo_ignore_all'\n"
        // Unprivileged echo sockets for nobody: only CAP_NET_RAW opens one.
        "ip netns exec " + scanner_ + " sh -c 'echo 1 0 > /proc/sys/net/ipv4/ping_group_range'\n";
    const CommandResult made = runCommand("sh -c " + shellQuote(script) + " 2>&1");
    if (made.status != 0) {
        why_ = "network namespaces cannot be made here: " + made.output;
        return;
    }
    macA_ = macOf(peerA_, "pa");
    macB_ = macOf(peerB_, "pb");
    if (macA_.empty() || macB_.empty()) {
        why_ = "the peers' hardware addresses cannot be read";
        return;
    }
    // ready_ becomes true only after every step above has succeeded; each earlier failure leaves
    // it false with why_ set.
    ready_ = enterNamespaces();
}

bool ScanNetwork::enterNamespaces()
{
    char pattern[] = "/tmp/orv-scan-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        why_ = std::string("mkdtemp: ") + std::strerror(errno);
        return false;
    }
    folder_ = pattern;
    const std::string hosts = std::string("127.0.0.1 localhost\n") + kPeerA + " " + kNameA + "\n" + kPeerB + " "
                              + kNameB + "\n";
    if (!writeFile(folder_ + "/hosts", hosts) || !writeFile(folder_ + "/resolv.conf", "")
        || !writeFile(folder_ + "/nsswitch.conf", "hosts: files\n")) {
        why_ = "cannot write the namespace's files";
        return false;
    }
    // These descriptors are opened before unshare, so the destructor can rejoin the host's
    // namespaces.
    originalNet_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    originalMounts_ = ::open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC);
    // Making / recursively private keeps the bind mounts below inside this mount namespace, so the
    // host's /etc files are left untouched.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        why_ = std::string("mount namespace: ") + std::strerror(errno);
        return false;
    }
    for (const char* name : {"hosts", "resolv.conf", "nsswitch.conf"}) {
        const std::string target = std::string("/etc/") + name;
        if (::mount((folder_ + "/" + name).c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            why_ = "bind " + target + ": " + std::strerror(errno);
            return false;
        }
    }
    // ip netns add creates this file, and setns on it joins the network namespace.
    const int target = ::open(("/var/run/netns/" + scanner_).c_str(), O_RDONLY | O_CLOEXEC);
    const bool entered = target >= 0 && ::setns(target, CLONE_NEWNET) == 0;
    if (target >= 0)
        ::close(target);
    if (!entered)
        why_ = std::string("enter the scanner's namespace: ") + std::strerror(errno);
    return entered;
}

ScanNetwork::~ScanNetwork()
{
    // Back home first: the namespaces' names live in the host's mounts.
    for (int* fd : {&originalMounts_, &originalNet_}) {
        if (*fd >= 0) {
            (void)::setns(*fd, 0);
            ::close(*fd);
        }
    }
    // An empty scanner_ means ip was missing and nothing was created. Each deletion is separated
    // by ';' so one failure does not skip the others.
    if (!scanner_.empty())
        runCommand("ip netns del " + scanner_ + " 2>/dev/null; ip netns del " + peerA_ + " 2>/dev/null; ip netns del "
                   + peerB_ + " 2>/dev/null");
    // folder_ is set only once mkdtemp has succeeded.
    if (!folder_.empty())
        runCommand("rm -rf " + shellQuote(folder_));
}

// ok_ records whether the bit was actually dropped, so the destructor restores only what it
// removed.
ScanNetwork::WithoutRawSockets::WithoutRawSockets() : ok_(setEffective(false))
{
}

ScanNetwork::WithoutRawSockets::~WithoutRawSockets()
{
    if (ok_)
        setEffective(true);
}
