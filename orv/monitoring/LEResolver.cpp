#include "monitoring/LEResolver.h"

#include <ace/Thread_Manager.h>

#include <algorithm>
#include <arpa/inet.h>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <vector>

struct LEResolver::State
{
    struct Waiter
    {
        const void* key;
        std::uint64_t serial;
    };
    struct Job
    {
        std::string host;
        std::vector<Waiter> waiters;
    };
    struct Worker
    {
        ACE_thread_t id{};
        bool busy = false;  // inside a lookup
    };

    State(Callback c, Lookup l) : callback(std::move(c)), lookup(std::move(l)) {}

    // The job of `host` among `jobs`, or null.
    static Job* find(std::deque<Job>& jobs, const std::string& host)
    {
        const auto it = std::find_if(jobs.begin(), jobs.end(), [&](const Job& j) { return j.host == host; });
        return it == jobs.end() ? nullptr : &*it;
    }

    const Callback callback;
    const Lookup lookup;

    std::mutex callLock;
    std::mutex lock;
    std::condition_variable wake;
    std::deque<Job> queued;    // guarded by lock
    std::deque<Job> inFlight;  // guarded by lock: names being looked up
    std::vector<Worker> workers;  // guarded by lock
    bool stopping = false;     // guarded by lock
};

LEResolver::LEResolver(Callback callback, Lookup lookup, int workers)
    : state_(std::make_shared<State>(std::move(callback), lookup ? std::move(lookup) : Lookup(&LEResolver::systemLookup))),
      workers_(std::max(1, workers))
{
}

LEResolver::~LEResolver()
{
    stop();
}

int LEResolver::start()
{
    std::lock_guard<std::mutex> guard(state_->lock);
    if (!state_->workers.empty() || state_->stopping)
        return state_->workers.empty() ? -1 : 0;
    state_->workers.reserve(static_cast<std::size_t>(workers_));
    for (int i = 0; i < workers_; ++i) {
        // Each worker holds the state: one that outlives stop() (a lookup
        // still in progress) still has it when the lookup returns.
        auto* args = new std::pair<std::shared_ptr<State>, std::size_t>(state_, state_->workers.size());
        ACE_thread_t id{};
        if (ACE_Thread_Manager::instance()->spawn(&LEResolver::worker, args, THR_NEW_LWP | THR_JOINABLE, &id) == -1) {
            delete args;
            break;
        }
        state_->workers.push_back(State::Worker{id, false});
    }
    return state_->workers.empty() ? -1 : 0;
}

void LEResolver::stop()
{
    std::vector<ACE_thread_t> idle;
    {
        std::lock_guard<std::mutex> guard(state_->lock);
        if (state_->stopping)
            return;
        state_->stopping = true;
        state_->queued.clear();
        state_->inFlight.clear();
        for (const State::Worker& w : state_->workers)
            if (!w.busy)
                idle.push_back(w.id);
    }
    state_->wake.notify_all();
    // A callback already running ends before stop() returns; no new one
    // starts, since each looks at the stop flag under this lock.
    { std::lock_guard<std::mutex> calls(state_->callLock); }
    // An idle worker ends at once. A busy one is left to end with its
    // lookup; ACE's thread manager still counts it.
    for (ACE_thread_t id : idle)
        ACE_Thread_Manager::instance()->join(id);
}

void LEResolver::submit(const void* key, std::uint64_t serial, const std::string& host)
{
    {
        std::lock_guard<std::mutex> guard(state_->lock);
        if (state_->stopping)
            return;
        const State::Waiter waiter{key, serial};
        if (State::Job* job = State::find(state_->inFlight, host)) {
            job->waiters.push_back(waiter);
            return;
        }
        if (State::Job* job = State::find(state_->queued, host)) {
            job->waiters.push_back(waiter);
            return;
        }
        state_->queued.push_back(State::Job{host, {waiter}});
    }
    state_->wake.notify_one();
}

void LEResolver::cancel(const void* key)
{
    std::lock_guard<std::mutex> guard(state_->lock);
    auto drop = [key](std::deque<State::Job>& jobs, bool eraseEmpty) {
        for (auto it = jobs.begin(); it != jobs.end();) {
            auto& w = it->waiters;
            w.erase(std::remove_if(w.begin(), w.end(), [key](const State::Waiter& x) { return x.key == key; }), w.end());
            if (eraseEmpty && w.empty())
                it = jobs.erase(it);
            else
                ++it;
        }
    };
    drop(state_->queued, true);
    // A lookup in progress goes on (it cannot be stopped); its answer only
    // loses this waiter.
    drop(state_->inFlight, false);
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

std::string LEResolver::systemLookup(const std::string& host)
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

void* LEResolver::worker(void* arg)
{
    std::unique_ptr<std::pair<std::shared_ptr<State>, std::size_t>> args(
        static_cast<std::pair<std::shared_ptr<State>, std::size_t>*>(arg));
    State& s = *args->first;
    const std::size_t self = args->second;
    for (;;) {
        std::string host;
        {
            std::unique_lock<std::mutex> guard(s.lock);
            s.wake.wait(guard, [&] { return s.stopping || !s.queued.empty(); });
            if (s.stopping)
                return nullptr;
            s.inFlight.push_back(std::move(s.queued.front()));
            s.queued.pop_front();
            host = s.inFlight.back().host;
            s.workers[self].busy = true;
        }
        const std::string address = s.lookup(host);
        std::vector<State::Waiter> waiters;
        {
            std::lock_guard<std::mutex> guard(s.lock);
            s.workers[self].busy = false;
            if (s.stopping)
                return nullptr;
            const auto it = std::find_if(s.inFlight.begin(), s.inFlight.end(), [&](const State::Job& j) { return j.host == host; });
            if (it != s.inFlight.end()) {
                waiters = std::move(it->waiters);
                s.inFlight.erase(it);
            }
        }
        for (const State::Waiter& w : waiters) {
            std::lock_guard<std::mutex> calls(s.callLock);
            {
                std::lock_guard<std::mutex> guard(s.lock);
                if (s.stopping)
                    return nullptr;
            }
            s.callback(Answer{w.key, w.serial, address});
        }
    }
}
