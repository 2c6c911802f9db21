// Turns host names into dotted IPv4 texts so a slow name server never stalls
// the engine thread. submit() and cancel() on the engine thread, lookups on
// a small pool of joinable workers; owned by the scheduler. A worker still
// in a lookup when the resolver stops is joined later, at the latest when
// the process ends.
//
// A name that is being looked up, or waits to be, takes no second worker:
// later checks asking for it wait for the same answer, so one dead name
// server holds one worker, not the pool. Each answer goes back through the
// callback, which the engine turns into a request.
// Lock: State::lock guards the queue, the waiters and the stop flag; a leaf.
// State::callLock is held around each callback, so that once stop() has
// returned no callback runs; it is taken before State::lock, never under it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>
#include <string>

class LEResolver
{
public:
    struct Answer
    {
        const void* key = nullptr;  // who asked; never dereferenced here
        std::uint64_t serial = 0;   // which check asked
        std::string address;        // dotted IPv4, empty when the name did not resolve
    };
    using Callback = std::function<void(Answer)>;
    // The lookup of one name: dotted IPv4, or empty. Tests put their own.
    using Lookup = std::function<std::string(const std::string& host)>;

    static constexpr int kWorkers = 4;

    explicit LEResolver(Callback callback, Lookup lookup = nullptr, int workers = kWorkers);
    // Calls stop().
    ~LEResolver();
    LEResolver(const LEResolver&) = delete;
    LEResolver& operator=(const LEResolver&) = delete;

    // Starts the workers; -1 when none could be started.
    int start();
    // Drops every queued lookup and every answer still to come, joins the
    // idle workers and returns without waiting for a lookup in progress
    // (getaddrinfo cannot be interrupted): its worker ends when the lookup
    // does, and its answer goes nowhere.
    void stop();

    void submit(const void* key, std::uint64_t serial, const std::string& host);
    // The check of `key` has ended: its lookups are dropped (a queued one is
    // never made, an answer in progress is not delivered).
    void cancel(const void* key);

    // The dotted text of a numeric IPv4 address, or empty: never asks a name
    // server, so the engine thread may call it.
    static std::string numericAddress(const std::string& text);
    // The system's lookup (getaddrinfo).
    static std::string systemLookup(const std::string& host);
    // The process's lookup: what a resolver made without one of its own and
    // a check that looks a name up on its own thread (the ICMP probe) use.
    // The system's, unless a test has put a stand-in in its place (empty:
    // the system's again); set it while no engine runs.
    static std::string processLookup(const std::string& host);
    static void setProcessLookup(Lookup lookup);

private:
    struct State;
    static void work(std::shared_ptr<State> state, void* self);
    static std::mutex& leftoverLock();
    static std::mutex& processLookupLock();
    static Lookup& processLookupSlot();
    static std::vector<std::thread>& leftovers();

    std::shared_ptr<State> state_;
    const int workers_;
};
