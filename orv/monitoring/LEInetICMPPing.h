// Checks monitors of kind 1: sends "retryCount" ICMP echo requests, one
// after the other, to the device's address through the ICMP library the
// engine was given, and reports green with the average echo time or red
// with the loss or the failure the replies tell. It connects no share and
// does not apply the "status" inversion.
// Threads: made (with its ICMP handle) on the engine thread; its checks run
// on the probe's thread. Owned by LEReactorFactory.
#pragma once

#include "model/LNEnums.h"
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

    // Looks the library's three functions up and opens the probe's handle.
    LEInetICMPPing(const LEEngineContext& context, LEReactorHandler* handler);
    // Waits for a running check, then closes the handle.
    ~LEInetICMPPing() override;

    // The text of a reply status; "" for success.
    static std::string status_text(std::uint32_t code);

protected:
    int run_probe() override;

private:
    int ping(const std::string& address, long count, int timeout);
    int echo(std::uint32_t address, long count, int timeout);

    void* module_;
    OrvIcmpCreateFileFn createFile_ = nullptr;
    OrvIcmpCloseHandleFn closeHandle_ = nullptr;
    OrvIcmpSendEchoFn sendEcho_ = nullptr;
    void* icmp_ = nullptr;  // the probe's handle, null when it could not be had
    int createError_ = 0;   // errno of a refused handle
};
