// Checks monitors of kind 1: sends "retryCount" ICMP echo requests, one
// after the other, to the device's address through the ICMP library the
// engine was given, and reports green with the average echo time or red
// with the loss or the failure the replies tell. It connects no share and
// does not apply the "status" inversion.
// Threads: made on the engine thread, which fixes the network namespace its
// echoes go out from; its checks run on the probe's thread, over the ICMP
// handle that worker keeps for that namespace (LEIcmpSockets). Owned by
// LEReactorFactory.
#pragma once

#include "model/LNEnums.h"
#include "monitoring/LEIcmpSockets.h"
#include "monitoring/LEReactorProbe.h"
#include "platform/icmp/OrvIcmp.h"

#include <cstdint>
#include <string>

class LEInetICMPPing : public LEReactorProbe
{
public:
    int kind() const override { return MonitorIcmp; }
    static constexpr std::size_t kDataSize = 8192;
    static constexpr std::size_t kReplySize = 8220;

    // Looks the library's three functions up and notes the calling thread's
    // network namespace.
    LEInetICMPPing(const LEEngineContext& context, LEReactorHandler* handler);
    // Waits for a running check.
    ~LEInetICMPPing() override;

    // The text of a reply status; "" for success.
    static std::string status_text(std::uint32_t code);

protected:
    int run_probe() override;

private:
    int ping(const std::string& address, long count, int timeout);
    int echo(void* icmp, std::uint32_t address, long count, int timeout);

    void* module_;
    OrvIcmpCreateFileFn createFile_ = nullptr;
    OrvIcmpCloseHandleFn closeHandle_ = nullptr;
    OrvIcmpSendEchoFn sendEcho_ = nullptr;
    LEIcmpSockets::Namespace namespace_;  // where the echoes go out from
};
