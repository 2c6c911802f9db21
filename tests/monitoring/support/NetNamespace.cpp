/*
 * Makes a pair of network namespaces with shell commands, removes them again, and runs code inside
 * the near one. The constructor checks for the ip tool, takes the namespace names and the subnet
 * from the process id, and runs one set -e script; any failure leaves ready_ false and puts the
 * reason in why_. The destructor deletes both namespaces by name, and inside() switches only the
 * calling thread with setns.
 */
#include "support/NetNamespace.h"

#include "RunCommand.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

NetNamespace::NetNamespace()
{
    if (::access("/usr/sbin/ip", X_OK) != 0 && ::access("/sbin/ip", X_OK) != 0) {
        why_ = "ip (package iproute2) is not installed";
        return;
    }
    // Deriving names from the pid keeps concurrent test processes apart: pid 123456 gives
    // "orv7near23456" and, below, subnet 10.77.207 (123456 % 250 = 206, plus 1).
    const std::string id = std::to_string(::getpid() % 100000);
    nearName_ = "orv7near" + id;
    farName_ = "orv7far" + id;
    // The +1 keeps the third octet in 1..250.
    const std::string net = "10.77." + std::to_string(::getpid() % 250 + 1) + ".";
    far_ = net + "2";
    const std::string script =
        "set -e\n"
        "ip netns add " + nearName_ + "\n"
        "ip netns add " + farName_ + "\n"
        "ip link add v7n netns " + nearName_ + " type veth peer name v7f netns " + farName_ + "\n"
        "ip -n " + nearName_ + " link set lo up\n"
        "ip -n " + farName_ + " link set lo up\n"
        "ip -n " + nearName_ + " addr add " + net + "1/24 dev v7n\n"
        "ip -n " + farName_ + " addr add " + far_ + "/24 dev v7f\n"
        "ip -n " + nearName_ + " link set v7n up\n"
        "ip -n " + farName_ + " link set v7f up\n"
        "ip netns exec " + farName_ + " sh -c 'echo 1 > /proc/sys/net/ipv4/icmp_echo_ignore_all'\n";
    // 2>&1 sends the script's error text into why_.
    const CommandResult made = runCommand("sh -c " + shellQuote(script) + " 2>&1");
    if (made.status != 0) {
        why_ = "network namespaces cannot be made here: " + made.output;
        return;
    }
    ready_ = true;
}

NetNamespace::~NetNamespace()
{
    // The names are set before the script runs, so a half-made setup is also deleted; errors for
    // names that were never made are silenced.
    if (!nearName_.empty())
        runCommand("ip netns del " + nearName_ + " 2>/dev/null; ip netns del " + farName_ + " 2>/dev/null");
}

bool NetNamespace::inside(const std::function<void()>& f) const
{
    // The thread's own namespace is opened first so that it can return to it; if that return
    // fails, the result is false.
    const int own = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const int target = ::open(("/var/run/netns/" + nearName_).c_str(), O_RDONLY | O_CLOEXEC);
    bool ok = own >= 0 && target >= 0 && ::setns(target, CLONE_NEWNET) == 0;
    if (ok) {
        f();
        ok = ::setns(own, CLONE_NEWNET) == 0;
    }
    if (own >= 0)
        ::close(own);
    if (target >= 0)
        ::close(target);
    return ok;
}
