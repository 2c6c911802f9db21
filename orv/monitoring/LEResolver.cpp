#include "monitoring/LEResolver.h"

#include "platform/HostAddress.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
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
        std::thread thread;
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
    std::deque<Worker> workers;  // guarded by lock; a deque, so a worker's entry never moves
    bool stopping = false;     // guarded by lock
};

LEResolver::LEResolver(Callback callback, Lookup lookup, int workers)
    : state_(std::make_shared<State>(std::move(callback), lookup ? std::move(lookup) : Lookup(&LEResolver::processLookup))),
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
    for (int i = 0; i < workers_; ++i) {
        // Each worker holds the state: one that outlives stop() (a lookup
        // still in progress) still has it when the lookup returns.
        State::Worker& w = state_->workers.emplace_back();
        try {
            w.thread = std::thread(&LEResolver::work, state_, &w);
        } catch (const std::system_error&) {
            state_->workers.pop_back();
            break;
        }
    }
    return state_->workers.empty() ? -1 : 0;
}

void LEResolver::stop()
{
    std::vector<std::thread> idle;
    std::vector<std::thread> busy;
    {
        std::lock_guard<std::mutex> guard(state_->lock);
        if (state_->stopping)
            return;
        state_->stopping = true;
        state_->queued.clear();
        state_->inFlight.clear();
        for (State::Worker& w : state_->workers)
            (w.busy ? busy : idle).push_back(std::move(w.thread));
    }
    state_->wake.notify_all();
    // A callback already running ends before stop() returns; no new one
    // starts, since each looks at the stop flag under this lock.
    { std::lock_guard<std::mutex> calls(state_->callLock); }
    // An idle worker ends at once. A busy one ends with its lookup and is
    // joined later (leftovers), never waited for here.
    for (std::thread& t : idle)
        t.join();
    std::lock_guard<std::mutex> guard(leftoverLock());
    for (std::thread& t : busy)
        leftovers().push_back(std::move(t));
}

std::mutex& LEResolver::leftoverLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<std::thread>& LEResolver::leftovers()
{
    // Joined when the process ends, so no worker is ever left unjoined;
    // only a lookup still hanging then makes the exit wait for it.
    struct Joiner
    {
        std::vector<std::thread> threads;
        ~Joiner()
        {
            for (std::thread& t : threads)
                if (t.joinable())
                    t.join();
        }
    };
    static Joiner joiner;
    return joiner.threads;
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
    return platform::numericIPv4Address(text);
}

std::string LEResolver::systemLookup(const std::string& host)
{
    const std::string address = platform::firstIPv4Address(host);
    // 0.0.0.0 names no host to connect to.
    return address == "0.0.0.0" ? std::string() : address;
}

std::mutex& LEResolver::processLookupLock()
{
    static std::mutex lock;
    return lock;
}

LEResolver::Lookup& LEResolver::processLookupSlot()
{
    static Lookup slot;
    return slot;
}

std::string LEResolver::processLookup(const std::string& host)
{
    Lookup chosen;
    {
        std::lock_guard<std::mutex> guard(processLookupLock());
        chosen = processLookupSlot();
    }
    return chosen ? chosen(host) : systemLookup(host);
}

void LEResolver::setProcessLookup(Lookup lookup)
{
    std::lock_guard<std::mutex> guard(processLookupLock());
    processLookupSlot() = std::move(lookup);
}

void LEResolver::work(std::shared_ptr<State> state, void* self)
{
    State& s = *state;
    auto& me = *static_cast<State::Worker*>(self);
    for (;;) {
        std::string host;
        {
            std::unique_lock<std::mutex> guard(s.lock);
            s.wake.wait(guard, [&] { return s.stopping || !s.queued.empty(); });
            if (s.stopping)
                return;
            s.inFlight.push_back(std::move(s.queued.front()));
            s.queued.pop_front();
            host = s.inFlight.back().host;
            me.busy = true;
        }
        const std::string address = s.lookup(host);
        std::vector<State::Waiter> waiters;
        {
            std::lock_guard<std::mutex> guard(s.lock);
            me.busy = false;
            if (s.stopping)
                return;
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
                    return;
            }
            s.callback(Answer{w.key, w.serial, address});
        }
    }
}
