#include "monitoring/LEProbeReaper.h"

#include "monitoring/LEReactorProbe.h"

#include <ace/Log_Msg.h>
#include <ace/Thread_Manager.h>

#include <algorithm>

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
    if (entry.done)
        entry.done();
}

void LEProbeReaper::take(std::unique_ptr<LEReactorProbe> probe, Done done)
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
            entries_.push_back(Entry{std::move(probe), std::move(done)});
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
        Entry here{std::move(probe), std::move(done)};
        reap(here);
        return;
    }
    changed_.notify_all();
}

std::size_t LEProbeReaper::pending() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return entries_.size();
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
}

int LEProbeReaper::svc()
{
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        std::vector<Entry> ended;
        changed_.wait(guard, [&] {
            const auto it = std::partition(entries_.begin(), entries_.end(),
                                           [](const Entry& e) { return e.probe->busy(); });
            for (auto e = it; e != entries_.end(); ++e)
                ended.push_back(std::move(*e));
            entries_.erase(it, entries_.end());
            return !ended.empty() || (closing_ && entries_.empty());
        });
        if (ended.empty())
            return 0;
        guard.unlock();
        for (Entry& e : ended)
            reap(e);
        guard.lock();
    }
}
