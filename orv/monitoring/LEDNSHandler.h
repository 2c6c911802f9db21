// The DNS check (monitor kind 102): asks the monitored server itself, over
// the TCP connection the check opened, for the A record of the monitor's
// "compName"; green when it answers with at least one, else red with what
// the server answered.
// Engine thread only; owned by LETCPFactory.
#pragma once

#include "model/LNEnums.h"
#include "monitoring/LETCPHandlerBase.h"

#include <cstdint>
#include <string>

class LEDNSHandler : public LETCPHandlerBase
{
public:
    int kind() const override { return MonitorDns; }
    explicit LEDNSHandler(const LEEngineContext& context);

    // One query of type A, class IN, recursion desired, with its two-byte
    // length in front as DNS over TCP wants; "" when `name` can not be put
    // into a query (empty, an empty or over-long label, over-long in all).
    static std::string makeQuery(const std::string& name, std::uint16_t id);
    // Whether `message` (one DNS message, without the length) answers query
    // `id` with no error and at least one A record.
    static bool answersWithAddress(const std::string& message, std::uint16_t id);
    // Why `message` does not pass as such an answer to the query for
    // `name`, as the result says it (no answer, the name not found, an
    // answer that does not match), with the server's rcode where it sent
    // one; "" when it passes. The name is quoted cut to kQuotedNameLimit.
    static std::string answerFault(const std::string& message, std::uint16_t id, const std::string& name);
    // "NXDOMAIN, rcode 3"; "rcode 11" for a code without a name here.
    static std::string rcodeName(int rcode);
    static constexpr std::size_t kQuotedNameLimit = 100;

protected:
    void start_dialogue() override;
    bool reply_complete() const override;
    void analyse_response() override;

private:
    std::uint16_t id_ = 0;
    std::string name_;  // the name asked for, for the result
};
