/*
 * Gives each test a started engine and helpers around it. SetUp makes the group and a proxy bound
 * to the recording sink and the test clock, starts the scheduler and then the engine, and waits
 * for the start notice. TearDown stops them in reverse through shutDown. Devices and monitors made
 * by monitor() are held by the fixture, and proxy is declared after them, so they are destroyed
 * after the engine.
 */
#include "support/EngineTest.h"

#include <ace/OS_NS_sys_time.h>

#include <dirent.h>

void EngineTest::SetUp()
{
    group = std::make_unique<LNGroup>(10, "Servers");
    proxy = std::make_unique<QplAoProxy>();
    proxy->open(&sink, nullptr, &TestClock::now);
    proxy->start_scheduler();
    proxy->start_engine();
    ASSERT_TRUE(sink.waitFor(LEMessageSink::WM_ENGINE_NOTICE, "SCHD: MR_ENGINESTART"));
}

void EngineTest::TearDown()
{
    shutDown();
}

void EngineTest::shutDown()
{
    // Returns early when the proxy is already gone, so a test that called shutDown itself is not
    // stopped a second time in TearDown.
    if (!proxy)
        return;
    proxy->stop_engine();
    proxy->stop_scheduler();
    proxy.reset();
}

LNMonitor* EngineTest::monitor(int kind, std::uint16_t port, int timeout, int interval, const std::string& ip)
{
    // Each call takes two ids; the first call in a test gives device 100 and monitor 101.
    auto device = std::make_unique<LNDevice>(nextId++, group.get(), "device", ip);
    auto m = std::make_unique<LNMonitor>(nextId++, device.get(), "monitor", kind, interval);
    m->setTimeout(timeout);
    m->setParam("serverPort", std::to_string(port));
    devices.push_back(std::move(device));
    monitors.push_back(std::move(m));
    return monitors.back().get();
}

bool EngineTest::waitForChecks(LNMonitor* m, int checks)
{
    return sink.waitUntil([&] { return m->statistics().countedChecks() >= checks; });
}

bool EngineTest::addAndWait(LNMonitor* m, int checks)
{
    proxy->add_handler(m, true);
    return waitForChecks(m, checks);
}

bool EngineTest::waitForState(LNMonitor* m, int runState)
{
    return sink.waitUntil([&] { return m->runState() == runState; });
}

bool EngineTest::waitForBegin(LNMonitor* m, int times)
{
    // A begun check shows up as the "probe_begin" refresh message for the monitor's id.
    return sink.waitFor(LEMessageSink::WM_MONITOR_REFRESH, "HNDL: probe_begin..", m->id(), times);
}

namespace {
struct NoObserver : ACE_Future_Observer<int>
{
    void update(const ACE_Future<int>&) override {}
};
} // namespace

bool EngineTest::waitFuture(const ACE_Future<int>& future, int& value)
{
    // The deadline is 20 s on the real clock, not the test clock; get returns nonzero when it
    // passes.
    ACE_Time_Value until = ACE_OS::gettimeofday() + ACE_Time_Value(20);
    if (future.get(value, &until) != 0)
        return false;
    // A value that was set already is read without the future's lock, which
    // orders nothing; passing through that lock makes what the engine did
    // before setting it visible here (ThreadSanitizer checks exactly that).
    NoObserver observer;
    ACE_Future<int> copy(future);
    copy.attach(&observer);
    copy.detach(&observer);
    return true;
}

int EngineTest::openFiles()
{
    int n = 0;
    // Every entry is counted, including "." and ".." and the descriptor opendir holds, so only the
    // difference between two counts means anything.
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir) != nullptr)
            ++n;
        ::closedir(dir);
    }
    return n;
}

int EngineTest::threadCount()
{
    int n = 0;
    if (DIR* dir = ::opendir("/proc/self/task")) {
        // Each entry other than "." and ".." is one thread of the process.
        while (const dirent* e = ::readdir(dir))
            if (e->d_name[0] != '.')
                ++n;
        ::closedir(dir);
    }
    return n;
}
