/*
 * Runs the scan's tests over the ICMP library, the neighbour table and reverse name lookup.
 * loadIcmp opens the library, resolves its functions and opens a first handle to learn whether
 * echo requests may go out. forWorker then hands each worker a NetworkTester built from the same
 * function pointers; that tester opens its own handle and its own eventfd for cancelling.
 * unloadIcmp closes the handle and the library, which leaves the testers' function pointers
 * pointing into an unloaded library.
 */
#include "discovery/LSNetworkProbes.h"

#include "platform/NeighbourTable.h"
#include "platform/ProgramFolder.h"
#include "platform/SystemErrorText.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Capacity in bytes of the reply buffer each tester passes to the send function.
constexpr std::uint32_t kReplySize = 8220;

// One worker's tests. It owns its ICMP handle, reply buffer and cancel eventfd, and shares none of
// them.
class NetworkTester final : public LSAddressTester
{
public:
    NetworkTester(OrvIcmpCreateFileFn createFile, OrvIcmpCloseHandleFn closeHandle, OrvIcmpSendEchoFn sendEcho,
                  OrvIcmpCancelEchoFn cancelEcho)
        : closeHandle_(closeHandle),
          sendEcho_(sendEcho),
          cancelEcho_(cancelEcho),
          cancelled_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
          reply_(kReplySize)
    {
        // A null createFile, given when the scan got no handle, leaves handle_ null, so echo
        // returns false without sending.
        if (createFile != nullptr && sendEcho != nullptr)
            handle_ = createFile();
    }
    ~NetworkTester() override
    {
        if (handle_ != nullptr && closeHandle_ != nullptr)
            closeHandle_(handle_);
        // cancelled_ is -1 when eventfd failed.
        if (cancelled_ >= 0)
            ::close(cancelled_);
    }
    NetworkTester(const NetworkTester&) = delete;
    NetworkTester& operator=(const NetworkTester&) = delete;

    bool echo(std::uint32_t address, int count, int timeoutMs, int packetSize, int ttl) override
    {
        if (handle_ == nullptr)
            return false;
        // A negative packet size gives empty data. The first four bytes or fewer are "ABCD" and
        // the rest are zeros: size 32 gives "ABCD" and 28 zero bytes, size 2 gives "AB".
        std::vector<unsigned char> data(static_cast<std::size_t>(packetSize > 0 ? packetSize : 0), 0);
        const char letters[] = {'A', 'B', 'C', 'D'};
        for (std::size_t i = 0; i < data.size() && i < sizeof letters; ++i)
            data[i] = static_cast<unsigned char>(letters[i]);
        OrvIcmpOptions options{};
        options.ttl = static_cast<unsigned char>(ttl);
        // answer views the start of reply_, which each send fills again, so its status is read
        // after every call.
        const auto* answer = reinterpret_cast<const OrvIcmpEchoReply*>(reply_.data());
        for (int i = 0; i < count; ++i) {
            const std::uint32_t replies = sendEcho_(handle_, htonl(address), data.data(),
                                                    static_cast<std::uint16_t>(data.size()), &options,
                                                    reply_.data(), kReplySize, static_cast<std::uint32_t>(timeoutMs));
            // An error report (a router's "unreachable") is a reply, but not
            // the address answering.
            if (replies != 0 && answer->status == ORV_ICMP_SUCCESS)
                return true;
        }
        return false;
    }

    std::string hardwareAddress(std::uint32_t address, int timeoutMs) override
    {
        // Passing the eventfd lets cancel end this wait; the address goes in network byte order.
        return platform::hardwareAddressText(platform::neighbourHardwareAddress(htonl(address), timeoutMs, cancelled_));
    }

    void cancel() override
    {
        // The handle lives until this tester goes, which the pool keeps
        // from happening while it cancels.
        if (handle_ != nullptr && cancelEcho_ != nullptr)
            cancelEcho_(handle_);
        // Stays readable: every later ARP wait ends at once too.
        const std::uint64_t one = 1;
        // The write's result is ignored; with no eventfd there is nothing to signal.
        if (cancelled_ >= 0)
            (void)!::write(cancelled_, &one, sizeof one);
    }

    std::string hostName(std::uint32_t address) override
    {
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_addr.s_addr = htonl(address);
        char name[NI_MAXHOST] = {};
        // NI_NAMEREQD makes getnameinfo fail when no name is known, instead of giving back the
        // dotted quad, so the result is then empty.
        if (::getnameinfo(reinterpret_cast<sockaddr*>(&where), sizeof where, name, sizeof name, nullptr, 0,
                          NI_NAMEREQD) != 0)
            return {};
        return name;
    }

private:
    void* handle_ = nullptr;
    OrvIcmpCloseHandleFn closeHandle_;
    OrvIcmpSendEchoFn sendEcho_;
    OrvIcmpCancelEchoFn cancelEcho_;
    int cancelled_;  // an eventfd, readable once cancel() was called; -1 when none could be made
    std::vector<unsigned char> reply_;
};

} // namespace

LSNetworkProbes::LSNetworkProbes(std::string libraryPath) : libraryPath_(std::move(libraryPath))
{
}

LSNetworkProbes::~LSNetworkProbes()
{
    // Closes the scan's handle and the library if they are still loaded.
    unloadIcmp();
}

bool LSNetworkProbes::loadIcmp()
{
    // A repeated call first drops the previous library and handle.
    unloadIcmp();
    // An explicit path is tried alone. Otherwise the program folder comes first, then the loader's
    // search path by bare file name.
    if (!libraryPath_.empty()) {
        module_ = ::dlopen(libraryPath_.c_str(), RTLD_NOW | RTLD_LOCAL);
    } else {
        const std::string folder = platform::programFolder();
        if (!folder.empty())
            module_ = ::dlopen((folder + "/" + kFileName).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module_ == nullptr)
            module_ = ::dlopen(kFileName, RTLD_NOW | RTLD_LOCAL);
    }
    if (module_ == nullptr) {
        // dlerror describes the last dlopen failure.
        const char* why = ::dlerror();
        problem_ = why != nullptr ? why : "The ICMP library cannot be loaded.";
        return false;
    }
    createFile_ = reinterpret_cast<OrvIcmpCreateFileFn>(::dlsym(module_, "IcmpCreateFile"));
    closeHandle_ = reinterpret_cast<OrvIcmpCloseHandleFn>(::dlsym(module_, "IcmpCloseHandle"));
    sendEcho_ = reinterpret_cast<OrvIcmpSendEchoFn>(::dlsym(module_, "IcmpSendEcho"));
    cancelEcho_ = reinterpret_cast<OrvIcmpCancelEchoFn>(::dlsym(module_, "IcmpCancelEcho"));
    // Closing and cancelling are optional. Without them, handles are not closed and cancel only
    // wakes ARP waits.
    if (createFile_ == nullptr || sendEcho_ == nullptr) {
        problem_ = "The ICMP library lacks its echo functions.";
        return false;
    }
    // errno is cleared so a stale value is not taken for createFile's reason. When createFile sets
    // none, the failure is reported as missing permission.
    errno = 0;
    // When this fails, the library stays loaded, so forWorker still runs and hands out testers
    // without handles.
    handle_ = createFile_();
    if (handle_ == nullptr) {
        const int error = errno != 0 ? errno : EACCES;
        problem_ = error == EACCES || error == EPERM ? "No permission to send ICMP echo requests."
                                                     : "Can not open an ICMP socket: " + platform::errnoText(error);
        return false;
    }
    problem_.clear();
    return true;
}

void LSNetworkProbes::unloadIcmp()
{
    // Nothing is loaded, so no handle can exist.
    if (module_ == nullptr)
        return;
    if (handle_ != nullptr && closeHandle_ != nullptr)
        closeHandle_(handle_);
    handle_ = nullptr;
    ::dlclose(module_);
    module_ = nullptr;
    // Cleared so that forWorker after an unload gives testers with no handle and no functions.
    createFile_ = nullptr;
    closeHandle_ = nullptr;
    sendEcho_ = nullptr;
    cancelEcho_ = nullptr;
}

std::unique_ptr<LSAddressTester> LSNetworkProbes::forWorker()
{
    // Without permission the library gives no handle: the worker's echo
    // tests then fail quietly, as the scan's own did.
    return std::make_unique<NetworkTester>(handle_ != nullptr ? createFile_ : nullptr, closeHandle_, sendEcho_,
                                           cancelEcho_);
}
