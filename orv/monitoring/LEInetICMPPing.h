// Checks monitors of kind 1: sends "retryCount" ICMP echo requests, one
// after the other, to the device's address through the ICMP library the
// engine was given, and reports green with the average echo time or red
// with the loss or the failure the replies tell. It connects no share and
// does not apply the "status" inversion.
// Threads: made on the engine thread, which fixes the network namespace its
// echoes go out from; its checks run on the probe's thread, over the ICMP
// handle that worker keeps for that namespace (LEIcmpSockets). A stop
// request from any thread cancels the request in flight on that handle
// (IcmpCancelEcho), so a silent host does not hold the probe for its
// time-out; the next check resumes the handle before its first request.
// Owned by LEReactorFactory.
// Lock: echoLock_ guards echoHandle_; taken with no lock of the probe held,
// and the library's own lock is taken under it.
#pragma once

#include "model/LNEnums.h"
#include "monitoring/LEIcmpSockets.h"
#include "monitoring/LEParamRules.h"
#include "monitoring/LEReactorProbe.h"
#include "platform/icmp/OrvIcmp.h"

#include <cstdint>
#include <mutex>
#include <string>

class LEInetICMPPing : public LEReactorProbe
{
public:
    int kind() const override { return MonitorIcmp; }
    static constexpr std::size_t kDataSize = 8192;
    static constexpr std::size_t kReplySize = 8220;
    static_assert(LEParamRules::kPacketSize.high == static_cast<long>(kDataSize) - 1,
                  "the largest packet leaves room for the data's closing zero");

    // Looks the library's three functions up and notes the calling thread's
    // network namespace.
    LEInetICMPPing(const LEEngineContext& context, LEReactorHandler* handler);
    // Waits for a running check.
    ~LEInetICMPPing() override;

    // The text of a reply status; "" for success.
    static std::string status_text(std::uint32_t code);

protected:
    int run_probe() override;
    void interrupt_check() override;

private:
    int ping(const std::string& address, long count, int timeout);
    int echo(void* icmp, std::uint32_t address, long count, int timeout);
    // The handle the check's requests go over, for interrupt_check to
    // cancel; null while none is under way.
    void set_echo_handle(void* icmp);

    void* module_;
    OrvIcmpCreateFileFn createFile_ = nullptr;
    OrvIcmpCloseHandleFn closeHandle_ = nullptr;
    OrvIcmpSendEchoFn sendEcho_ = nullptr;
    // Null in a library without them: a request then ends at its time-out.
    OrvIcmpCancelEchoFn cancelEcho_ = nullptr;
    OrvIcmpResumeEchoFn resumeEcho_ = nullptr;
    std::mutex echoLock_;
    void* echoHandle_ = nullptr;  // guarded by echoLock_
    LEIcmpSockets::Namespace namespace_;  // where the echoes go out from
};
