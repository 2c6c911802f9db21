// Turns host names into dotted IPv4 texts so a slow name server never stalls
// the engine thread. submit() on the engine thread, lookups on a joinable
// worker of its own (ACE's thread manager); owned by the scheduler.
//
// Each answer goes back through the callback, which the engine turns into a
// request. Lock: lock_ guards the job queue and the stop flag; a leaf.
#pragma once

#include <ace/Task.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

class LEResolver : public ACE_Task_Base
{
public:
    struct Answer
    {
        const void* key = nullptr;  // who asked; never dereferenced here
        std::uint64_t serial = 0;   // which check asked
        std::string address;        // dotted IPv4, empty when the name did not resolve
    };
    using Callback = std::function<void(Answer)>;

    explicit LEResolver(Callback callback);
    // Calls stop().
    ~LEResolver() override;

    // Starts the worker; -1 when it could not be started.
    int start();
    // Ends the worker after the lookup in progress, if any, and waits for it;
    // jobs still queued are dropped without an answer.
    void stop();

    void submit(const void* key, std::uint64_t serial, const std::string& host);

    // The dotted text of a numeric IPv4 address, or empty: never asks a name
    // server, so the engine thread may call it.
    static std::string numericAddress(const std::string& text);

    int svc() override;

private:
    struct Job
    {
        const void* key;
        std::uint64_t serial;
        std::string host;
    };

    static std::string lookup(const std::string& host);

    Callback callback_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    bool started_ = false;
};
