#include "common/LCOptions.h"
#include "monitoring/LEProbeWorkers.h"
#include "monitoring/LEReactorHandler.h"
#include "monitoring/LEReactorProbe.h"
#include "support/ProbeBench.h"

#include <gtest/gtest.h>

#include <ace/Time_Value.h>

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

// Records which thread ran each check.
class ThreadProbe : public LEReactorProbe
{
public:
    using LEReactorProbe::LEReactorProbe;
    ~ThreadProbe() override = default;

    static std::mutex lock;
    static std::set<std::thread::id> threads;
    int calls = 0;

protected:
    int check() override
    {
        ++calls;
        std::lock_guard<std::mutex> guard(lock);
        threads.insert(std::this_thread::get_id());
        return ColorGreen;
    }
};

std::mutex ThreadProbe::lock;
std::set<std::thread::id> ThreadProbe::threads;

std::size_t processThreads()
{
    std::size_t n = 0;
    if (DIR* d = ::opendir("/proc/self/task")) {
        while (const dirent* e = ::readdir(d))
            n += e->d_name[0] != '.';
        ::closedir(d);
    }
    return n;
}

} // namespace

TEST(LEProbeWorkers, RepeatedChecksOfOneProbeReuseOneThread)
{
    ProbeBench bench;
    LNMonitor* m = bench.monitor(MonitorFileExists, {});
    ThreadProbe probe(bench.context, bench.handler.get());
    ThreadProbe::threads.clear();
    for (int i = 0; i < 50; ++i) {
        bench.run(probe, m);
        // The check's result is in before its worker is back for the next:
        // wait for that, so the next check finds an idle worker.
        awaitOrAbort([&] { return bench.handler->idle_worker_count() == bench.handler->worker_count(); },
                     "the worker never came back");
    }
    EXPECT_EQ(probe.calls, 50);
    // A worker back from one check takes the next: one thread for all.
    EXPECT_EQ(ThreadProbe::threads.size(), 1u);
    EXPECT_EQ(bench.handler->worker_count(), 1u);
    EXPECT_NE(ThreadProbe::threads.count(std::this_thread::get_id()), 1u);

    // Without that wait a check may come while every worker is still on
    // its way back; a few more start then, never one per check.
    ThreadProbe::threads.clear();
    for (int i = 0; i < 50; ++i)
        bench.run(probe, m);
    EXPECT_EQ(probe.calls, 100);
    EXPECT_LE(bench.handler->worker_count(), LEProbeWorkers::kEager);
    EXPECT_LE(ThreadProbe::threads.size(), LEProbeWorkers::kEager);
}

TEST(LEProbeWorkers, ManyProbesRunOnNoMoreThreadsThanTheLimit)
{
    const LimitScope limit(4);
    ProbeBench bench;
    const std::size_t before = processThreads();
    std::vector<std::unique_ptr<ThreadProbe>> probes;
    std::vector<LNMonitor*> monitors;
    ThreadProbe::threads.clear();
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 400; ++i) {
            if (round == 0) {
                monitors.push_back(bench.monitor(MonitorFileExists, {}));
                probes.push_back(std::make_unique<ThreadProbe>(bench.context, bench.handler.get()));
                probes.back()->set_monitor(monitors.back(), -1);
            }
            bench.handler->handle_timeout(ACE_Time_Value::zero, probes[static_cast<size_t>(i)].get());
        }
        for (auto& p : probes)
            awaitCheckEnd(*p);
        // Ticks that found every slot taken wait their turn; each starts
        // once a slot is handed on, so all of them end.
        awaitOrAbort([&] { return bench.handler->running_count() == 0 && bench.handler->waiting_count() == 0; },
                     "the checks never all ended");
        for (auto& p : probes)
            awaitCheckEnd(*p);
        EXPECT_LE(bench.handler->worker_count(), 4u);
        EXPECT_LE(processThreads(), before + 4);
    }
    for (std::size_t i = 0; i < probes.size(); ++i) {
        EXPECT_EQ(probes[i]->calls, 3) << i;
        EXPECT_EQ(monitors[i]->result().runState, RunScheduled) << i;
    }
    EXPECT_LE(ThreadProbe::threads.size(), 4u);
}

TEST(LEProbeWorkers, StopEndsTheThreadsAndALaterCheckStartsThemAgain)
{
    ProbeBench bench;
    LNMonitor* m = bench.monitor(MonitorFileExists, {});
    ThreadProbe probe(bench.context, bench.handler.get());
    bench.run(probe, m);
    const std::size_t running = processThreads();
    const std::size_t workers = bench.handler->worker_count();
    ASSERT_GE(workers, 1u);
    bench.handler->stop_workers();
    EXPECT_EQ(bench.handler->worker_count(), 0u);
    EXPECT_EQ(processThreads(), running - workers);
    bench.run(probe, m);
    EXPECT_EQ(probe.calls, 2);
    EXPECT_GE(bench.handler->worker_count(), 1u);
}

namespace {

// Checks that block until the test lets them go.
class BlockingProbe : public LEReactorProbe
{
public:
    using LEReactorProbe::LEReactorProbe;
    ~BlockingProbe() override = default;

    static std::mutex lock;
    static std::condition_variable changed;
    static int inside;
    static bool open;

protected:
    int check() override
    {
        std::unique_lock<std::mutex> guard(lock);
        ++inside;
        changed.notify_all();
        changed.wait(guard, [] { return open; });
        --inside;
        return ColorGreen;
    }
};

std::mutex BlockingProbe::lock;
std::condition_variable BlockingProbe::changed;
int BlockingProbe::inside = 0;
bool BlockingProbe::open = false;

} // namespace

// Workers beyond the first few start only when the queue stalls: checks that
// all block still get a worker each, up to the limit and no further.
TEST(LEProbeWorkers, ChecksThatBlockGetWorkersUpToTheLimit)
{
    const int many = static_cast<int>(LEProbeWorkers::kEager) + 4;
    const LimitScope limit(many);
    ProbeBench bench;
    std::vector<std::unique_ptr<BlockingProbe>> probes;
    {
        std::lock_guard<std::mutex> guard(BlockingProbe::lock);
        BlockingProbe::inside = 0;
        BlockingProbe::open = false;
    }
    for (int i = 0; i < many + 3; ++i) {
        probes.push_back(std::make_unique<BlockingProbe>(bench.context, bench.handler.get()));
        probes.back()->set_monitor(bench.monitor(MonitorFileExists, {}), -1);
        bench.handler->handle_timeout(ACE_Time_Value::zero, probes.back().get());
    }
    {
        std::unique_lock<std::mutex> guard(BlockingProbe::lock);
        EXPECT_TRUE(BlockingProbe::changed.wait_for(guard, std::chrono::seconds(20),
                                                    [&] { return BlockingProbe::inside == many; }))
            << BlockingProbe::inside << " of " << many;
        BlockingProbe::open = true;
        BlockingProbe::changed.notify_all();
    }
    awaitOrAbort([&] { return bench.handler->running_count() == 0 && bench.handler->waiting_count() == 0; },
                 "the checks never all ended");
    for (auto& p : probes)
        awaitCheckEnd(*p);
    EXPECT_EQ(bench.handler->worker_count(), static_cast<std::size_t>(many));
    for (auto& p : probes)
        EXPECT_EQ(p->monitor()->color(), ColorGreen);
}

// When the queue's head has waited, another worker is started only while
// every worker is inside a check: one that is neither in a check nor asleep
// is still starting, and on a busy machine starting more beside it only
// made every check later.
TEST(LEProbeWorkers, AStalledQueueGetsAnotherWorkerOnlyWhenEveryWorkerIsInACheck)
{
    using Step = LEProbeWorkers::StallStep;
    struct Case
    {
        const char* name;
        std::size_t sleeping, idle, threads, cap;
        Step step;
    };
    const Case cases[] = {
        {"a worker sleeps: it is woken", 1, 1, 4, 100, Step::WakeOne},
        {"asleep and at the cap: still woken", 2, 2, 8, 8, Step::WakeOne},
        {"every worker in a check, below the cap", 0, 0, 4, 100, Step::StartOne},
        {"every worker in a check, at the cap", 0, 0, 8, 8, Step::Wait},
        {"one still starting: no new thread", 0, 1, 4, 100, Step::Wait},
        {"all starting, none in a check", 0, 4, 4, 100, Step::Wait},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LEProbeWorkers::stall_step(c.sleeping, c.idle, c.threads, c.cap), c.step);
    }
}
