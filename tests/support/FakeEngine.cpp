/*
 * Records each request and completes its future with a code per operation (add 5, run 6, checknow
 * 7, pause 8, remove 9, refresh 10): inline, on a worker once the delay has passed, or only
 * through completeAll. queue records a request and either completes it or parks it in pending_;
 * complete applies the monitor's side effects and sets the future. One mutex guards the record,
 * the queue and the events, and completions run with it released because complete may call note,
 * which takes it.
 */
#include "FakeEngine.h"

#include "model/LNDevice.h"
#include "model/LNMonitor.h"

FakeEngine::FakeEngine(Completion completion, std::chrono::milliseconds delay) : completion_(completion), delay_(delay)
{
    // Only a Late engine has a worker; a Never engine's pending requests wait for completeAll.
    if (completion_ == Completion::Late)
        worker_ = std::thread([this] { run(); });
}

FakeEngine::~FakeEngine()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Requests still pending keep unset futures; run checks stop_ before anything else, so it
        // exits without completing them.
        stop_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable())
        worker_.join();
}

ACE_Future<int> FakeEngine::add_handler(LNMonitor* monitor, bool start)
{
    return queue({"add", monitor->id(), 0, start}, monitor, 5);
}

ACE_Future<int> FakeEngine::add_handlers(std::vector<LNMonitor*> monitors, bool start)
{
    int batch;
    {
        std::lock_guard<std::mutex> guard(lock_);
        batch = ++batches_;
    }
    ACE_Future<int> all;
    // Nothing is recorded or queued, though the batch was counted; the caller's future is set at
    // once.
    if (monitors.empty()) {
        all.set(5);
        return all;
    }
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        // Each monitor completes on its own; the caller's future with the last.
        queue({"add", monitors[i]->id(), 0, start, batch}, monitors[i], 5,
              i + 1 == monitors.size() ? all : ACE_Future<int>());
    }
    return all;
}

int FakeEngine::bulkAdds() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return batches_;
}

ACE_Future<int> FakeEngine::run_handler(LNMonitor* monitor)
{
    return queue({"run", monitor->id(), 0, false}, monitor, 6);
}

ACE_Future<int> FakeEngine::checknow_handler(LNMonitor* monitor)
{
    return queue({"checknow", monitor->id(), 0, false}, monitor, 7);
}

ACE_Future<int> FakeEngine::pause_handler(LNMonitor* monitor)
{
    return queue({"pause", monitor->id(), 0, false}, monitor, 8);
}

ACE_Future<int> FakeEngine::remove_handler(LNMonitor* monitor, int reportKind)
{
    return queue({"remove", monitor->id(), reportKind, false}, monitor, 9);
}

ACE_Future<int> FakeEngine::refresh_handler(LNMonitor* monitor)
{
    return queue({"refresh", monitor->id(), 0, false}, monitor, 10);
}

ACE_Future<int> FakeEngine::queue(Request r, LNMonitor* monitor, int code, ACE_Future<int> future)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        requests_.push_back(r);
        if (completion_ != Completion::Immediate) {
            // Due times grow in arrival order since delay_ is fixed, so the front is always the
            // earliest; with 300 ms, requests at 0 and 50 ms fall due at 300 and 350 ms.
            pending_.push_back({std::chrono::steady_clock::now() + delay_, r, monitor, future, code});
            wake_.notify_all();
            return future;
        }
    }
    // Outside the lock: a remove's completion calls note, which would otherwise block on the same
    // non-recursive mutex.
    complete(r, monitor, future, code);
    return future;
}

void FakeEngine::complete(const Request& r, LNMonitor* monitor, ACE_Future<int> future, int code)
{
    if (r.op == "add" && r.start) {
        monitor->setRunState(RunScheduled);
    } else if (r.op == "remove") {
        // Like the engine dropping the monitor's handler: it still reads
        // the monitor and its device, then resets it.
        volatile std::size_t touched = monitor->name().size();
        if (monitor->device())
            touched = touched + monitor->device()->name().size();
        (void)touched;
        monitor->changeResult([](LNMonitor::Result& res) {
            res.runState = RunStopped;
            res.color = ColorGray;
        });
        note("released " + std::to_string(r.monitorId));
    }
    future.set(code);
}

void FakeEngine::run()
{
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        if (stop_)
            return;
        if (pending_.empty()) {
            busy_ = false;
            idle_.notify_all();
            wake_.wait(guard);
            continue;
        }
        // busy_ stays true while a popped request completes unlocked, so drain cannot return
        // between the pop and the future being set.
        busy_ = true;
        const auto due = pending_.front().due;
        if (std::chrono::steady_clock::now() < due) {
            wake_.wait_until(guard, due);
            continue;
        }
        Pending p = pending_.front();
        pending_.pop_front();
        guard.unlock();
        complete(p.request, p.monitor, p.future, p.code);
        guard.lock();
    }
}

void FakeEngine::completeAll()
{
    std::deque<Pending> now;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Swapped out under the lock and completed unlocked; requests queued meanwhile stay
        // pending for a later call.
        now.swap(pending_);
    }
    for (Pending& p : now)
        complete(p.request, p.monitor, p.future, p.code);
}

void FakeEngine::drain()
{
    std::unique_lock<std::mutex> guard(lock_);
    // Returns at once when nothing is pending; otherwise only the Late worker notifies idle_.
    idle_.wait(guard, [this] { return pending_.empty() && !busy_; });
}

std::vector<FakeEngine::Request> FakeEngine::requests() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return requests_;
}

std::vector<FakeEngine::Request> FakeEngine::requests(const std::string& op) const
{
    std::vector<Request> out;
    for (const Request& r : requests())
        if (r.op == op)
            out.push_back(r);
    return out;
}

std::vector<std::string> FakeEngine::requestTexts() const
{
    std::vector<std::string> texts;
    for (const Request& r : requests())
        texts.push_back(r.op + " " + std::to_string(r.monitorId));
    return texts;
}

void FakeEngine::clearRequests()
{
    std::lock_guard<std::mutex> guard(lock_);
    // The batch count and the events are kept.
    requests_.clear();
}

void FakeEngine::note(const std::string& event)
{
    std::lock_guard<std::mutex> guard(lock_);
    events_.push_back(event);
}

std::vector<std::string> FakeEngine::events() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return events_;
}
