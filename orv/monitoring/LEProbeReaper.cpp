#include "monitoring/LEProbeReaper.h"

#include "monitoring/LEReactorProbe.h"

#include <ace/Log_Msg.h>
#include <ace/Thread_Manager.h>

#include <algorithm>
#include <iterator>

LEProbeReaper::LEProbeReaper() : ACE_Task_Base(ACE_Thread_Manager::instance()) {}

LEProbeReaper::~LEProbeReaper()
{
    close();
}

void LEProbeReaper::reap(Entry& entry)
{
    // The kind's members must outlive its check, so the join comes before
    // any destructor runs; the check has ended, so it returns at once.
    entry.probe->join();
    entry.probe.reset();
}

bool LEProbeReaper::holds(const void* monitor) const
{
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.monitor == monitor; }) ||
           std::find(reaping_.begin(), reaping_.end(), monitor) != reaping_.end();
}

std::vector<LEProbeReaper::Waiter> LEProbeReaper::released()
{
    std::vector<Waiter> told;
    const auto it = std::stable_partition(waiters_.begin(), waiters_.end(),
                                          [&](const Waiter& w) { return holds(w.monitor); });
    std::move(it, waiters_.end(), std::back_inserter(told));
    waiters_.erase(it, waiters_.end());
    return told;
}

void LEProbeReaper::take(const void* monitor, std::unique_ptr<LEReactorProbe> probe)
{
    LEReactorProbe* raw = probe.get();
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!started_ && !closing_) {
            started_ = activate(THR_NEW_LWP | THR_JOINABLE, 1) == 0;
            if (!started_)
                ACE_ERROR((LM_ERROR, ACE_TEXT("%p\n"), ACE_TEXT("LEProbeReaper: no thread; the engine waits for the check")));
        }
        if (started_ && !closing_) {
            entries_.push_back(Entry{monitor, std::move(probe)});
            // Set under lock_: the reaper cannot miss an end that comes
            // between its look at busy() and its wait.
            raw->set_end_notice([this] {
                std::lock_guard<std::mutex> g(lock_);
                changed_.notify_all();
            });
        }
    }
    if (probe) {
        // No reaper thread (none could be had, or it has closed): here.
        Entry here{monitor, std::move(probe)};
        reap(here);
        return;
    }
    changed_.notify_all();
}

void LEProbeReaper::when_released(const void* monitor, Done done)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (holds(monitor)) {
            waiters_.push_back(Waiter{monitor, std::move(done)});
            return;
        }
    }
    if (done)
        done();
}

std::size_t LEProbeReaper::pending(const void* monitor) const
{
    std::lock_guard<std::mutex> guard(lock_);
    if (monitor == nullptr)
        return entries_.size() + reaping_.size();
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.monitor == monitor; }) +
        std::count(reaping_.begin(), reaping_.end(), monitor));
}

void LEProbeReaper::close()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (closing_)
            return;
        closing_ = true;
    }
    changed_.notify_all();
    wait();
    // Without a thread nothing was ever held back; with one, svc told every
    // waiter before it ended. Any left (none) go now rather than never.
    std::vector<Waiter> left;
    {
        std::lock_guard<std::mutex> guard(lock_);
        left.swap(waiters_);
    }
    for (Waiter& w : left)
        if (w.done)
            w.done();
}

int LEProbeReaper::svc()
{
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        std::vector<Entry> ended;
        changed_.wait(guard, [&] {
            const auto it = std::partition(entries_.begin(), entries_.end(),
                                           [](const Entry& e) { return e.probe->busy(); });
            for (auto e = it; e != entries_.end(); ++e) {
                reaping_.push_back(e->monitor);
                ended.push_back(std::move(*e));
            }
            entries_.erase(it, entries_.end());
            return !ended.empty() || (closing_ && entries_.empty());
        });
        const bool last = ended.empty();
        guard.unlock();
        for (Entry& e : ended)
            reap(e);
        guard.lock();
        for (const Entry& e : ended)
            reaping_.erase(std::find(reaping_.begin(), reaping_.end(), e.monitor));
        std::vector<Waiter> told = released();
        if (!told.empty()) {
            guard.unlock();
            for (Waiter& w : told)
                if (w.done)
                    w.done();
            guard.lock();
        }
        if (last)
            return 0;
    }
}
