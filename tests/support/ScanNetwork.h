// A small network the test makes and removes, for the discovery scan: the
// scanner's namespace holds a bridge with 192.0.2.200/24, and two peers in
// namespaces of their own sit on veth pairs in that bridge: peer A
// (192.0.2.3, "peer-a") answers echo requests, peer B (192.0.2.7,
// "peer-b") ignores them but answers ARP. The rest of 192.0.2.0/24 is
// silent. Needs root and iproute2; ready() is false, with the reason,
// where namespaces cannot be made. Test thread only.
#pragma once

#include <string>

class ScanNetwork
{
public:
    static constexpr const char* kScanner = "192.0.2.200";
    static constexpr const char* kPeerA = "192.0.2.3";
    static constexpr const char* kPeerB = "192.0.2.7";
    static constexpr const char* kNameA = "peer-a";
    static constexpr const char* kNameB = "peer-b";

    // One network per process, removed at exit. The first call also moves
    // the calling thread, for good, into the scanner's network namespace
    // and into a mount namespace whose hosts file names the two peers (and
    // whose resolver asks nobody else); threads it starts later inherit both.
    static ScanNetwork& enter();
    ~ScanNetwork();
    ScanNetwork(const ScanNetwork&) = delete;
    ScanNetwork& operator=(const ScanNetwork&) = delete;

    bool ready() const { return ready_; }
    const std::string& why() const { return why_; }

    // The peers' hardware addresses as the scan writes them ("0A:1B:...").
    const std::string& macA() const { return macA_; }
    const std::string& macB() const { return macB_; }
    // The scanner's namespace, for "ip netns exec".
    const std::string& scannerName() const { return scanner_; }

    // Takes CAP_NET_RAW out of the calling thread's effective set (threads
    // it starts inherit that) until the object goes; the permitted set
    // keeps it, so it can come back.
    class WithoutRawSockets
    {
    public:
        WithoutRawSockets();
        ~WithoutRawSockets();
        WithoutRawSockets(const WithoutRawSockets&) = delete;
        WithoutRawSockets& operator=(const WithoutRawSockets&) = delete;
        bool ok() const { return ok_; }

    private:
        bool ok_ = false;
    };

private:
    ScanNetwork();
    bool enterNamespaces();

    std::string scanner_;
    std::string peerA_;
    std::string peerB_;
    std::string macA_;
    std::string macB_;
    std::string folder_;
    int originalNet_ = -1;
    int originalMounts_ = -1;
    bool ready_ = false;
    std::string why_;
};
