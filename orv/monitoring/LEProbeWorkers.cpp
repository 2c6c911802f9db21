#include "monitoring/LEProbeWorkers.h"

#include "monitoring/LEIcmpSockets.h"
#include "monitoring/LEReactorProbe.h"

#include <ace/Log_Msg.h>

#include <system_error>

namespace {

// The workers the calling thread is one of, if any.
thread_local const LEProbeWorkers* ownWorkers = nullptr;

} // namespace

LEProbeWorkers::~LEProbeWorkers()
{
    stop();
}

bool LEProbeWorkers::post(LEReactorProbe* probe, std::size_t cap)
{
    std::lock_guard<std::mutex> guard(lock_);
    // Only while the engine stops, when no check is due any more.
    if (stopping_)
        return false;
    if (ownWorkers == this) {
        // A worker hands a check on only as its own check ends: it comes
        // back for the queue's next one itself, so nobody is woken and no
        // thread started for the hand-over.
        queue_.push_back(probe);
        return true;
    }
    if (idle_ <= queue_.size() && threads_.size() < cap) {
        try {
            threads_.emplace_back([this] { run(); });
            // Idle from now on, not from when it first runs: a thread slow
            // to start must not make the next check start yet another.
            ++idle_;
        } catch (const std::system_error& e) {
            ACE_ERROR((LM_ERROR, ACE_TEXT("LEProbeWorkers: no thread for a check: %C\n"), e.what()));
            if (threads_.empty())
                return false;
        }
    }
    queue_.push_back(probe);
    ready_.notify_one();
    return true;
}

void LEProbeWorkers::stop()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
        threads.swap(threads_);
    }
    ready_.notify_all();
    for (std::thread& t : threads)
        t.join();
    std::lock_guard<std::mutex> guard(lock_);
    idle_ = 0;
    stopping_ = false;
}

std::size_t LEProbeWorkers::thread_count() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return threads_.size();
}

void LEProbeWorkers::run()
{
    ownWorkers = this;
    // The ICMP sockets this worker's checks keep, closed as it ends.
    LEIcmpSockets sockets;
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        ready_.wait(guard, [this] { return !queue_.empty() || stopping_; });
        if (queue_.empty())
            return;
        --idle_;
        LEReactorProbe* probe = queue_.front();
        queue_.pop_front();
        guard.unlock();
        // The probe may be deleted the moment its check has ended, so it is
        // not touched after svc() returns.
        probe->svc();
        guard.lock();
        ++idle_;
    }
}
