#include "platform/HostAddress.h"

#include <arpa/inet.h>
#include <condition_variable>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>

namespace platform {

std::string firstIPv4Address(const std::string& host)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (host.empty() || ::getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0 || list == nullptr)
        return std::string();
    char buffer[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(list->ai_addr);
    const bool written = ::inet_ntop(AF_INET, &in->sin_addr, buffer, sizeof buffer) != nullptr;
    ::freeaddrinfo(list);
    return written ? std::string(buffer) : std::string();
}

std::string numericIPv4Address(const std::string& text)
{
    in_addr address{};
    if (text.empty() || ::inet_pton(AF_INET, text.c_str(), &address) != 1)
        return std::string();
    // inet_pton takes only the dotted quad as inet_ntop writes it (four
    // decimal parts up to 255, no leading zeros), so the text is written
    // that way already. Writing it again went through sprintf, a tenth of
    // the engine thread's work at every check.
    return text;
}

// What a run shares with its lookup's thread, which may outlive the run
// and its owner.
struct BoundedLookup::Pending
{
    std::mutex lock;
    std::condition_variable done;
    bool answered = false;
    std::string address;
};

std::string BoundedLookup::run(const std::string& host, std::chrono::milliseconds limit, Lookup lookup)
{
    if (stopped_.load())
        return std::string();
    if (std::string numeric = numericIPv4Address(host); !numeric.empty())
        return numeric;
    if (!lookup)
        lookup = &firstIPv4Address;
    auto pending = std::make_shared<Pending>();
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (stopped_.load())
            return std::string();
        pending_ = pending;
    }
    bool started = true;
    try {
        std::thread([pending, lookup = std::move(lookup), host] {
            std::string address = lookup(host);
            std::lock_guard<std::mutex> hold(pending->lock);
            pending->address = std::move(address);
            pending->answered = true;
            pending->done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        started = false;
    }
    std::string address;
    if (started) {
        std::unique_lock<std::mutex> waiting(pending->lock);
        pending->done.wait_for(waiting, limit, [&] { return pending->answered || stopped_.load(); });
        if (pending->answered)
            address = pending->address;
    }
    std::lock_guard<std::mutex> hold(lock_);
    pending_.reset();
    return address;
}

void BoundedLookup::stop()
{
    stopped_.store(true);
    std::lock_guard<std::mutex> hold(lock_);
    if (pending_) {
        // Under the run's lock: the waiter either sees the flag or is
        // already waiting and gets the wake.
        std::lock_guard<std::mutex> waiting(pending_->lock);
        pending_->done.notify_all();
    }
}

} // namespace platform
