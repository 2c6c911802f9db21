#include "monitoring/LEResolver.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

LEResolver::LEResolver(Callback callback) : callback_(std::move(callback)) {}

LEResolver::~LEResolver()
{
    stop();
}

int LEResolver::start()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (started_)
        return 0;
    stopping_ = false;
    if (activate(THR_NEW_LWP | THR_JOINABLE, 1) == -1)
        return -1;
    started_ = true;
    return 0;
}

void LEResolver::stop()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!started_)
            return;
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    wait();
    std::lock_guard<std::mutex> guard(lock_);
    started_ = false;
}

void LEResolver::submit(const void* key, std::uint64_t serial, const std::string& host)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (stopping_)
            return;
        jobs_.push_back(Job{key, serial, host});
    }
    wake_.notify_one();
}

std::string LEResolver::numericAddress(const std::string& text)
{
    in_addr addr{};
    if (text.empty() || ::inet_pton(AF_INET, text.c_str(), &addr) != 1)
        return std::string();
    char buffer[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &addr, buffer, sizeof buffer);
    return buffer;
}

std::string LEResolver::lookup(const std::string& host)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0 || list == nullptr)
        return std::string();
    char buffer[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(list->ai_addr);
    ::inet_ntop(AF_INET, &in->sin_addr, buffer, sizeof buffer);
    ::freeaddrinfo(list);
    // 0.0.0.0 names no host to connect to.
    return std::string(buffer) == "0.0.0.0" ? std::string() : std::string(buffer);
}

int LEResolver::svc()
{
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> guard(lock_);
            wake_.wait(guard, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_)
                return 0;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        Answer answer;
        answer.key = job.key;
        answer.serial = job.serial;
        answer.address = lookup(job.host);
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (stopping_)
                return 0;
        }
        callback_(std::move(answer));
    }
}
