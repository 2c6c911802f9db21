#include "monitoring/LEInetICMPPing.h"

#include "common/LCUtils.h"
#include "model/LNDevice.h"
#include "model/LNMonitor.h"
#include "monitoring/LEParamRules.h"
#include "monitoring/LEResolver.h"


#include <arpa/inet.h>
#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

LEInetICMPPing::LEInetICMPPing(const LEEngineContext& context, LEReactorHandler* handler)
    : LEReactorProbe(context, handler), module_(context.icmpModule)
{
    if (module_ == nullptr)
        return;
    createFile_ = reinterpret_cast<OrvIcmpCreateFileFn>(::dlsym(module_, "IcmpCreateFile"));
    closeHandle_ = reinterpret_cast<OrvIcmpCloseHandleFn>(::dlsym(module_, "IcmpCloseHandle"));
    sendEcho_ = reinterpret_cast<OrvIcmpSendEchoFn>(::dlsym(module_, "IcmpSendEcho"));
    cancelEcho_ = reinterpret_cast<OrvIcmpCancelEchoFn>(::dlsym(module_, "IcmpCancelEcho"));
    resumeEcho_ = reinterpret_cast<OrvIcmpResumeEchoFn>(::dlsym(module_, "IcmpResumeEcho"));
    if (cancelEcho_ == nullptr || resumeEcho_ == nullptr) {
        // One without the other would leave a kept handle cancelled.
        cancelEcho_ = nullptr;
        resumeEcho_ = nullptr;
    }
    namespace_ = platform::NetworkNamespace::current();
}

LEInetICMPPing::~LEInetICMPPing()
{
    join();
}

std::string LEInetICMPPing::status_text(std::uint32_t code)
{
    switch (code) {
    case ORV_ICMP_SUCCESS: return {};
    case ORV_ICMP_BUF_TOO_SMALL: return "Reply buffer is too small.";
    case ORV_ICMP_DEST_NET_UNREACHABLE: return "Destination network is unreachable.";
    case ORV_ICMP_DEST_HOST_UNREACHABLE: return "Destination host is unreachable.";
    case ORV_ICMP_DEST_PROT_UNREACHABLE: return "Destination protocol is unreachable.";
    case ORV_ICMP_DEST_PORT_UNREACHABLE: return "Destination port is unreachable.";
    case ORV_ICMP_NO_RESOURCES: return "Insufficient IP resources are available.";
    case ORV_ICMP_BAD_OPTION: return "Bad IP option is specified.";
    case ORV_ICMP_HW_ERROR: return "Hardware problem.";
    case ORV_ICMP_PACKET_TOO_BIG: return "Packet is too big.";
    case ORV_ICMP_REQ_TIMED_OUT: return "Request timed out.";
    case ORV_ICMP_TTL_EXPIRED_TRANSIT: return "TTL expired in transit.";
    case ORV_ICMP_TTL_EXPIRED_REASSEM: return "TTL expired during reassembly.";
    case ORV_ICMP_PARAM_PROBLEM: return "Parameter problem.";
    case ORV_ICMP_GENERAL_FAILURE: return "General failure.";
    case ORV_ICMP_CANCELLED: return "Request cancelled.";
    default: return "Error " + std::to_string(code) + ".";
    }
}

int LEInetICMPPing::run_probe()
{
    LNMonitor* m = monitor();
    if (m == nullptr)
        return ColorGray;
    int result = ColorGray;
    std::string address = m->ipAddress();
    LNDevice* device = m->device();
    if (device != nullptr && device->autoResolve()) {
        // On this thread: a slow resolver holds only this check.
        const std::string host = device->hostName();
        address = "0.0.0.0";
        if (!host.empty()) {
            const std::string resolved = LEResolver::processLookup(host);
            if (!resolved.empty())
                address = resolved;
        }
        if (address == "0.0.0.0") {
            set_error_text("Can not resolve hostname.");
            result = ColorBlack;
        } else {
            device->setIpAddress(address);
        }
    }
    if (address != "0.0.0.0")
        result = ping(address, number("retryCount"), m->timeout());
    return result;
}

int LEInetICMPPing::ping(const std::string& address, long count, int timeout)
{
    const in_addr_t target = ::inet_addr(address.c_str());
    // A text that is no dotted address reads as all ones and ends here too.
    const unsigned last = ntohl(target) & 0xFF;
    if (address.empty()) {
        set_error_text("The device has no IP address.");
        return ColorBlack;
    }
    if (target == INADDR_NONE && address != "255.255.255.255") {
        set_error_text("\"" + address + "\" is not an IPv4 address.");
        return ColorBlack;
    }
    if (last == 0 || last == 255) {
        set_error_text("The address " + address + " ends in ." + std::to_string(last) +
                       ": a network or broadcast address, which no echo request is sent to.");
        return ColorBlack;
    }
    if (module_ == nullptr) {
        set_error_text("The ICMP library is not loaded.");
        return ColorBlack;
    }
    if (createFile_ == nullptr || sendEcho_ == nullptr) {
        set_error_text("The ICMP library lacks its echo functions.");
        return ColorBlack;
    }
    // Without a request there is no average and no loss to report; a size or
    // a TTL the request cannot carry would be cut to another one.
    if (const auto fault = LEParamRules::fault(MonitorIcmp, [this](const std::string& key) { return param(key); })) {
        set_error_text(fault->text);
        return ColorBlack;
    }
    // A worker keeps its handle for the next checks; on any other thread
    // the check opens one for itself.
    LEIcmpSockets* kept = LEIcmpSockets::current();
    void* icmp = kept != nullptr ? kept->handle(createFile_, closeHandle_, namespace_)
                                 : LEIcmpSockets::open(createFile_, namespace_, platform::NetworkNamespace::current());
    if (icmp == nullptr) {
        const int error = errno != 0 ? errno : EACCES;
        if (error == EACCES || error == EPERM)
            set_error_text("No permission to send ICMP echo requests: the process's group is not in "
                           "net.ipv4.ping_group_range and it lacks CAP_NET_RAW.");
        else
            set_error_text("Can not open an ICMP socket: " + systemErrorText(error));
        return ColorBlack;
    }
    set_echo_handle(icmp);
    const int result = echo(icmp, target, count, timeout);
    // Before the close: a stop request must not reach a closed handle.
    set_echo_handle(nullptr);
    if (kept == nullptr && closeHandle_ != nullptr)
        closeHandle_(icmp);
    return result;
}

void LEInetICMPPing::set_echo_handle(void* icmp)
{
    std::lock_guard<std::mutex> guard(echoLock_);
    echoHandle_ = icmp;
    // A kept handle may still be cancelled by an earlier probe's stop. A
    // stop requested before this is seen by echo() (this lock orders it);
    // one after it cancels the handle anew.
    if (icmp != nullptr && resumeEcho_ != nullptr)
        resumeEcho_(icmp);
}

void LEInetICMPPing::interrupt_check()
{
    std::lock_guard<std::mutex> guard(echoLock_);
    if (echoHandle_ != nullptr && cancelEcho_ != nullptr)
        cancelEcho_(echoHandle_);
}

int LEInetICMPPing::echo(void* icmp, std::uint32_t address, long count, int timeout)
{
    const long size = number("packetSize");
    std::vector<unsigned char> data(static_cast<std::size_t>(size) + 1, 0);
    for (long i = 0; i < size; ++i)
        data[static_cast<std::size_t>(i)] = static_cast<unsigned char>('A' + i);

    OrvIcmpOptions options{};
    options.ttl = static_cast<unsigned char>(number("ttl"));
    // Not cleared: the library writes the reply record and what follows it.
    std::unique_ptr<unsigned char[]> reply(new unsigned char[kReplySize]);
    const auto* answer = reinterpret_cast<const OrvIcmpEchoReply*>(reply.get());
    const std::uint32_t waitMs = timeout > 0 ? static_cast<std::uint32_t>(timeout) * 1000u : 0u;

    std::string lastError;
    std::uint32_t replies = 0;
    std::uint32_t timeSum = 0;
    const auto requests = static_cast<std::uint32_t>(count);
    for (std::uint32_t i = 0; i < requests; ++i) {
        // A request may wait its whole time-out; a probe let go sends no more.
        if (stop_requested())
            return ColorGray;
        const std::uint32_t n = sendEcho_(icmp, address, data.data(), static_cast<std::uint16_t>(size), &options,
                                          reply.get(), kReplySize, waitMs);
        // Cut short by the stop: no loss to count.
        if (stop_requested())
            return ColorGray;
        replies += n;
        if (n != 0 && answer->status == ORV_ICMP_SUCCESS)
            timeSum += answer->roundTripTime;
        else
            lastError = status_text(answer->status);
    }

    char text[LEReactorProbe::kTextLimit + 1];
    int result;
    if (replies == requests) {
        if (lastError.empty())
            std::snprintf(text, sizeof text, "Roundtrip time is %u ms.", timeSum / requests);
        else
            std::snprintf(text, sizeof text, "%s", lastError.c_str());
        result = lastError.empty() ? ColorGreen : ColorRed;
    } else {
        const std::uint32_t lost = (requests - replies) * 100u / requests;
        if (lastError.empty())
            std::snprintf(text, sizeof text, "%u%% losses.", lost);
        else
            std::snprintf(text, sizeof text, "%s %u%% losses.", lastError.c_str(), lost);
        result = ColorRed;
    }
    set_status_text(text);
    return result;
}
