// The three tests a scan makes of an address (echo, ARP, name), behind an
// interface so the pool's order of events and its stops can be tested with
// a scripted prober. The real ones are LSNetworkProbes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// One worker's tests; made on the worker's thread and used only there.
class LSAddressTester
{
public:
    virtual ~LSAddressTester() = default;

    // Up to `count` echo requests, one after the other, each waiting
    // `timeoutMs`; true at the first answer, which ends the sending.
    virtual bool echo(std::uint32_t address, int count, int timeoutMs, int packetSize, int ttl) = 0;
    // The hardware address text, or empty.
    virtual std::string hardwareAddress(std::uint32_t address, int timeoutMs) = 0;
    // The name the address resolves to, or empty.
    virtual std::string hostName(std::uint32_t address) = 0;
    // From another thread: ends the echo or ARP wait in progress at once,
    // and every later one, with no answer. A name lookup cannot be cut
    // short and runs to its end.
    virtual void cancel() = 0;
};

class LSAddressProbes
{
public:
    virtual ~LSAddressProbes() = default;

    // Before the workers start, on the thread that opens the scan: true
    // when echo requests can go out; otherwise problem() says why.
    virtual bool loadIcmp() = 0;
    // After the workers have ended.
    virtual void unloadIcmp() = 0;
    virtual std::string problem() const = 0;
    // A worker's own tests; called on that worker's thread.
    virtual std::unique_ptr<LSAddressTester> forWorker() = 0;
};
