// The scan's real tests: ICMP echo through the ICMP library (loaded with
// dlopen and used through its three functions), ARP through the kernel's
// neighbour table, names by reverse lookup. Owned by the pool; loadIcmp and
// unloadIcmp on the thread that opens and ends the scan, forWorker on each
// worker. Each worker gets an ICMP handle of its own: the library lets a
// handle's requests only take turns, which would make the 20 workers wait
// for each other's time-outs.
#pragma once

#include "discovery/LSAddressProbes.h"
#include "platform/icmp/OrvIcmp.h"

#include <string>

class LSNetworkProbes final : public LSAddressProbes
{
public:
    static constexpr const char* kFileName = "libicmp.so";

    // Empty: the library in the program folder, else on the loader's path.
    explicit LSNetworkProbes(std::string libraryPath = std::string());
    ~LSNetworkProbes() override;
    LSNetworkProbes(const LSNetworkProbes&) = delete;
    LSNetworkProbes& operator=(const LSNetworkProbes&) = delete;

    bool loadIcmp() override;
    void unloadIcmp() override;
    std::string problem() const override { return problem_; }
    std::unique_ptr<LSAddressTester> forWorker() override;

private:
    std::string libraryPath_;
    void* module_ = nullptr;
    void* handle_ = nullptr;  // the scan's own: proves that echo requests may go out
    OrvIcmpCreateFileFn createFile_ = nullptr;
    OrvIcmpCloseHandleFn closeHandle_ = nullptr;
    OrvIcmpSendEchoFn sendEcho_ = nullptr;
    OrvIcmpCancelEchoFn cancelEcho_ = nullptr;
    std::string problem_;
};
