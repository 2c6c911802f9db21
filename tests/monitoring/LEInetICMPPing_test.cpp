#include "common/LCOptions.h"
#include "monitoring/LEInetICMPPing.h"
#include "ChildProcess.h"
#include "IcmpCounter.h"
#include "support/NetNamespace.h"
#include "platform/icmp/OrvIcmp.h"
#include "support/ProbeBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sched.h>
#include <sys/wait.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

// A scripted stand-in for the library, exported from this executable so
// that the probe finds it by name as it finds the real one.
namespace fake {

struct Answer
{
    std::uint32_t replies;
    std::uint32_t status;
    std::uint32_t time;
};

std::mutex lock;
std::vector<Answer> script;
std::size_t next = 0;
int createError = 0;
struct Request
{
    std::uint32_t destination;
    std::string data;
    unsigned ttl;
    std::uint32_t timeoutMs;
};
std::vector<Request> requests;
int handle;
int creates = 0;
int closes = 0;
// Runs after each request is recorded, outside the lock.
std::function<void()> afterRequest;
// The next request waits for a cancel (or its time-out); holding while it
// does. Cancelled until resumed, as the library is.
bool holdNext = false;
bool holding = false;
bool cancelled = false;
int cancels = 0;
int resumes = 0;
std::condition_variable changed;

void reset(std::vector<Answer> answers, int error = 0)
{
    std::lock_guard<std::mutex> guard(lock);
    script = std::move(answers);
    next = 0;
    createError = error;
    requests.clear();
    creates = 0;
    closes = 0;
    holdNext = false;
    cancelled = false;
    cancels = 0;
    resumes = 0;
}

} // namespace fake

extern "C" {

void* IcmpCreateFile(void)
{
    std::lock_guard<std::mutex> guard(fake::lock);
    if (fake::createError != 0) {
        errno = fake::createError;
        return nullptr;
    }
    ++fake::creates;
    return &fake::handle;
}

int IcmpCloseHandle(void* h)
{
    std::lock_guard<std::mutex> guard(fake::lock);
    if (h != &fake::handle)
        return 0;
    ++fake::closes;
    return 1;
}

uint32_t IcmpSendEcho(void*, uint32_t destination, const void* data, uint16_t size, const OrvIcmpOptions* options,
                      void* reply, uint32_t, uint32_t timeoutMs)
{
    std::unique_lock<std::mutex> guard(fake::lock);
    fake::requests.push_back({destination, std::string(static_cast<const char*>(data), size), options->ttl, timeoutMs});
    auto* r = static_cast<OrvIcmpEchoReply*>(reply);
    if (fake::holdNext && !fake::cancelled) {
        fake::holdNext = false;
        fake::holding = true;
        fake::changed.notify_all();
        fake::changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [] { return fake::cancelled; });
        fake::holding = false;
    }
    if (fake::cancelled) {
        r->status = ORV_ICMP_CANCELLED;
        return 0;
    }
    const fake::Answer a = fake::next < fake::script.size() ? fake::script[fake::next++] : fake::Answer{0, 11010, 0};
    r->status = a.status;
    r->roundTripTime = a.time;
    guard.unlock();
    if (fake::afterRequest)
        fake::afterRequest();
    return a.replies;
}

int IcmpCancelEcho(void*)
{
    std::lock_guard<std::mutex> guard(fake::lock);
    fake::cancelled = true;
    ++fake::cancels;
    fake::changed.notify_all();
    return 1;
}

int IcmpResumeEcho(void*)
{
    std::lock_guard<std::mutex> guard(fake::lock);
    fake::cancelled = false;
    ++fake::resumes;
    return 1;
}

} // extern "C"

namespace {

using Params = ProbeBench::Params;

const Params kParams = {{"retryCount", "2"}, {"ttl", "64"}, {"packetSize", "32"}};

// The results the engine told of the monitor, whatever their colour.
long resultsFor(const RecordingSink& sink, int monitorId)
{
    const std::vector<LEMessage> told = sink.messagesFor(monitorId);
    return std::count_if(told.begin(), told.end(),
                         [](const LEMessage& m) { return m.message == LEMessageSink::WM_MONITOR_RESULT; });
}

// The probe over the stand-in above.
class WithFakeLibrary : public ::testing::Test
{
protected:
    WithFakeLibrary() : self_(::dlopen(nullptr, RTLD_NOW)), bench(self_) {}
    ~WithFakeLibrary() override { ::dlclose(self_); }

    LNMonitor::Result run(LNMonitor* m)
    {
        LEInetICMPPing probe(bench.context, bench.handler.get());
        return bench.run(probe, m);
    }
    std::size_t requestCount() const
    {
        std::lock_guard<std::mutex> guard(fake::lock);
        return fake::requests.size();
    }

    void* self_;
    ProbeBench bench;
};

TEST_F(WithFakeLibrary, RepliesMakeTheResult)
{
    struct Case { const char* name; std::vector<fake::Answer> answers; int color; const char* text; };
    const std::vector<Case> cases = {
        {"both answered", {{1, 0, 3}, {1, 0, 4}}, ColorGreen, "Roundtrip time is 3 ms."},
        {"one unanswered", {{1, 0, 3}, {0, 11010, 0}}, ColorRed, "Request timed out. 50% losses."},
        {"none answered, no status left", {{0, 0, 0}, {0, 0, 0}}, ColorRed, "100% losses."},
        {"answered, one unreachable", {{1, 0, 3}, {1, 11003, 0}}, ColorRed, "Destination host is unreachable."},
        {"the last failure wins", {{1, 11002, 0}, {0, 11010, 0}}, ColorRed, "Request timed out. 50% losses."},
        {"a status the table lacks", {{1, 0, 1}, {1, 12345, 0}}, ColorRed, "Error 12345."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake::reset(c.answers);
        LNMonitor* m = bench.monitor(MonitorIcmp, kParams, "127.0.0.1", 3);
        const LNMonitor::Result r = run(m);
        EXPECT_EQ(r.color, c.color);
        EXPECT_EQ(r.statusText, c.text);
        EXPECT_EQ(requestCount(), 2u);
    }
}

TEST_F(WithFakeLibrary, AProbeLetGoSendsNoFurtherRequestAndReportsNothing)
{
    fake::reset({{1, 0, 1}, {1, 0, 1}, {1, 0, 1}, {1, 0, 1}, {1, 0, 1}});
    LNMonitor* m = bench.monitor(MonitorIcmp, {{"retryCount", "5"}, {"ttl", "64"}, {"packetSize", "32"}}, "127.0.0.1", 3);
    LEInetICMPPing probe(bench.context, bench.handler.get());
    fake::afterRequest = [&] { probe.request_stop(); };
    probe.set_monitor(m, -1);
    bench.handler->handle_timeout(ACE_Time_Value::zero, &probe);
    awaitCheckEnd(probe);
    fake::afterRequest = nullptr;
    EXPECT_EQ(requestCount(), 1u);
    EXPECT_EQ(m->statistics().countedChecks(), 0);
    EXPECT_EQ(bench.sink.count(LEMessageSink::WM_MONITOR_RESULT, "gray", m->id()), 0);
}

// A stop ends the request the check waits on, not only the requests after
// it; the next check over the worker's handle resumes it first, so the
// cancel does not outlive the probe that asked for it.
TEST_F(WithFakeLibrary, AStopCutsTheWaitingRequestShortAndTheNextCheckResumesTheHandle)
{
    const LimitScope limit(1);
    fake::reset({{1, 0, 3}, {1, 0, 3}});
    {
        std::lock_guard<std::mutex> guard(fake::lock);
        fake::holdNext = true;
    }
    LNMonitor* stopped = bench.monitor(MonitorIcmp, {{"retryCount", "3"}, {"ttl", "64"}, {"packetSize", "32"}},
                                       "127.0.0.1", 30);
    LEInetICMPPing probe(bench.context, bench.handler.get());
    probe.set_monitor(stopped, -1);
    bench.handler->handle_timeout(ACE_Time_Value::zero, &probe);
    {
        std::unique_lock<std::mutex> guard(fake::lock);
        ASSERT_TRUE(fake::changed.wait_for(guard, std::chrono::seconds(10), [] { return fake::holding; }));
    }
    probe.request_stop();
    // Well before the request's 30 s.
    EXPECT_TRUE(waitUntil([&] { return !probe.busy(); }, std::chrono::seconds(10)));
    awaitCheckEnd(probe);
    EXPECT_EQ(requestCount(), 1u);
    EXPECT_EQ(stopped->statistics().countedChecks(), 0);
    EXPECT_EQ(resultsFor(bench.sink, stopped->id()), 0);

    LNMonitor* next = bench.monitor(MonitorIcmp, kParams, "127.0.0.2", 30);
    LEInetICMPPing other(bench.context, bench.handler.get());
    const LNMonitor::Result r = bench.run(other, next);
    EXPECT_EQ(r.color, ColorGreen) << r.statusText;
    EXPECT_EQ(r.statusText, "Roundtrip time is 3 ms.");
    std::lock_guard<std::mutex> guard(fake::lock);
    EXPECT_EQ(fake::cancels, 1);
    EXPECT_EQ(fake::creates, 1);
}

// A project file without the request count or the TTL ended black, while
// the dialog showed numbers it could run with: both read one default.
TEST_F(WithFakeLibrary, AMonitorWithoutItsNumbersSendsWhatTheDialogShows)
{
    fake::reset({{1, 0, 1}, {1, 0, 1}});
    LNMonitor* m = bench.monitor(MonitorIcmp, {}, "127.0.0.9", 3);
    const LNMonitor::Result r = run(m);
    EXPECT_EQ(r.color, ColorGreen) << r.statusText;
    std::lock_guard<std::mutex> guard(fake::lock);
    ASSERT_EQ(fake::requests.size(), static_cast<std::size_t>(std::stoi(m->getParam("retryCount"))));
    for (const fake::Request& q : fake::requests) {
        EXPECT_EQ(q.ttl, static_cast<unsigned>(std::stoi(m->getParam("ttl"))));
        EXPECT_EQ(q.data.size(), static_cast<std::size_t>(std::stoi(m->getParam("packetSize"))));
    }
    EXPECT_TRUE(m->params().empty());
}

TEST_F(WithFakeLibrary, WhatEachRequestCarries)
{
    fake::reset({{1, 0, 1}});
    LNMonitor* m = bench.monitor(MonitorIcmp, {{"retryCount", "1"}, {"ttl", "200"}, {"packetSize", "300"}}, "127.0.0.9", 3);
    run(m);
    std::lock_guard<std::mutex> guard(fake::lock);
    ASSERT_EQ(fake::requests.size(), 1u);
    const fake::Request& q = fake::requests[0];
    EXPECT_EQ(q.destination, ::inet_addr("127.0.0.9"));
    EXPECT_EQ(q.ttl, 200u);
    EXPECT_EQ(q.timeoutMs, 3000u);
    ASSERT_EQ(q.data.size(), 300u);
    EXPECT_EQ(q.data[0], 'A');
    EXPECT_EQ(q.data[25], 'Z');
    // 'A' plus the byte's index, counted modulo 256.
    EXPECT_EQ(static_cast<unsigned char>(q.data[190]), 255);
    EXPECT_EQ(q.data[191], '\0');
    EXPECT_EQ(q.data[256], 'A');
    EXPECT_EQ(q.data[299], 'A' + 43);
}

TEST_F(WithFakeLibrary, ChecksThatSendNothing)
{
    struct Case { const char* name; const char* ip; Params params; int error; int color; const char* text; };
    const std::vector<Case> cases = {
        // These ended black with no text at all, and so were never logged.
        {"a broadcast address", "10.1.2.255", kParams, 0, ColorBlack,
         "The address 10.1.2.255 ends in .255: a network or broadcast address, which no echo request is sent to."},
        {"a network address", "10.1.2.0", kParams, 0, ColorBlack,
         "The address 10.1.2.0 ends in .0: a network or broadcast address, which no echo request is sent to."},
        {"no address at all", "", kParams, 0, ColorBlack, "The device has no IP address."},
        {"a retry count of 0", "127.0.0.1", {{"retryCount", "0"}}, 0, ColorBlack, "The retry count must be at least 1."},
        {"a packet too big", "127.0.0.1", {{"retryCount", "1"}, {"packetSize", "8192"}}, 0, ColorBlack,
         "The packet size must be between 0 and 8191 bytes."},
        // One byte of it would go out: 300 as 44, 256 as 0.
        {"a TTL too big", "127.0.0.1", {{"retryCount", "1"}, {"ttl", "300"}}, 0, ColorBlack,
         "The TTL must be between 1 and 255."},
        {"a TTL of 0", "127.0.0.1", {{"retryCount", "1"}, {"ttl", "0"}, {"packetSize", "32"}}, 0, ColorBlack,
         "The TTL must be between 1 and 255."},
        {"no permission", "127.0.0.1", kParams, EACCES, ColorBlack,
         "No permission to send ICMP echo requests: the process's group is not in net.ipv4.ping_group_range and "
         "it lacks CAP_NET_RAW."},
        {"another socket failure", "127.0.0.1", kParams, EMFILE, ColorBlack,
         "Can not open an ICMP socket: Too many open files"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake::reset({}, c.error);
        LNMonitor* m = bench.monitor(MonitorIcmp, c.params, c.ip, 1);
        const LNMonitor::Result r = run(m);
        EXPECT_EQ(r.color, c.color);
        EXPECT_EQ(r.statusText, c.text);
        EXPECT_EQ(requestCount(), 0u);
    }
}

TEST_F(WithFakeLibrary, NameResolution)
{
    fake::reset({{1, 0, 1}, {1, 0, 1}});
    LNMonitor* m = bench.monitor(MonitorIcmp, kParams, "10.9.9.9", 1);
    m->device()->setAutoResolve(true);
    m->device()->setHostName("localhost");
    EXPECT_EQ(run(m).color, ColorGreen);
    EXPECT_EQ(m->device()->ipAddress(), "127.0.0.1");

    fake::reset({});
    LNMonitor* unnamed = bench.monitor(MonitorIcmp, kParams, "10.9.9.9", 1);
    unnamed->device()->setAutoResolve(true);
    const LNMonitor::Result r = run(unnamed);
    EXPECT_EQ(r.color, ColorBlack);
    EXPECT_EQ(r.statusText, "Can not resolve hostname.");
    EXPECT_EQ(unnamed->device()->ipAddress(), "10.9.9.9");

    // Without resolution an address of zeros is not pinged at all.
    LNMonitor* zero = bench.monitor(MonitorIcmp, kParams, "0.0.0.0", 1);
    const LNMonitor::Result z = run(zero);
    EXPECT_EQ(z.color, ColorGray);
    EXPECT_EQ(z.statusText, "");
    EXPECT_EQ(requestCount(), 0u);
}

TEST_F(WithFakeLibrary, OneChecksTextsDoNotCarryOverToTheNext)
{
    LNMonitor* m = bench.monitor(MonitorIcmp, kParams, "10.9.9.9", 1);
    m->device()->setAutoResolve(true);
    LEInetICMPPing probe(bench.context, bench.handler.get());
    fake::reset({});
    EXPECT_EQ(bench.run(probe, m).statusText, "Can not resolve hostname.");
    m->device()->setHostName("localhost");
    fake::reset({{1, 0, 2}, {1, 0, 2}});
    const LNMonitor::Result r = bench.run(probe, m);
    EXPECT_EQ(r.color, ColorGreen);
    EXPECT_EQ(r.statusText, "Roundtrip time is 2 ms.");
    EXPECT_EQ(r.errorText, "");
}

// The echo socket belongs to the worker, not to each check or probe: many
// checks of many probes open one handle, which goes when the worker ends.
TEST_F(WithFakeLibrary, AWorkerKeepsOneHandleForAllItsChecks)
{
    const LimitScope limit(1);
    fake::reset({});
    std::vector<LNMonitor*> monitors;
    std::vector<std::unique_ptr<LEInetICMPPing>> probes;
    for (int i = 0; i < 5; ++i) {
        monitors.push_back(bench.monitor(MonitorIcmp, kParams, "127.0.0." + std::to_string(i + 1), 1));
        probes.push_back(std::make_unique<LEInetICMPPing>(bench.context, bench.handler.get()));
        probes.back()->set_monitor(monitors.back(), -1);
    }
    for (int round = 0; round < 3; ++round) {
        for (auto& p : probes)
            bench.handler->handle_timeout(ACE_Time_Value::zero, p.get());
        awaitOrAbort([&] { return bench.handler->running_count() == 0 && bench.handler->waiting_count() == 0; },
                     "the checks never all ended");
        for (auto& p : probes)
            awaitCheckEnd(*p);
    }
    EXPECT_EQ(requestCount(), 5u * 3u * 2u);
    {
        std::lock_guard<std::mutex> guard(fake::lock);
        EXPECT_EQ(fake::creates, 1);
        EXPECT_EQ(fake::closes, 0);
    }
    bench.handler->stop_workers();
    std::lock_guard<std::mutex> guard(fake::lock);
    EXPECT_EQ(fake::closes, 1);
}

// A refused handle is asked for again at the next check, not remembered.
TEST_F(WithFakeLibrary, ARefusedHandleIsAskedForAgain)
{
    fake::reset({{1, 0, 1}, {1, 0, 1}}, EACCES);
    LNMonitor* m = bench.monitor(MonitorIcmp, kParams, "127.0.0.1", 1);
    LNMonitor::Result r = run(m);
    EXPECT_EQ(r.color, ColorBlack);
    EXPECT_EQ(r.statusText.rfind("No permission to send ICMP echo requests", 0), 0u) << r.statusText;
    {
        std::lock_guard<std::mutex> guard(fake::lock);
        fake::createError = 0;
    }
    r = run(m);
    EXPECT_EQ(r.color, ColorGreen) << r.statusText;
}

TEST(LEInetICMPPing, WithoutTheLibraryTheCheckSaysSo)
{
    ProbeBench bench(nullptr);
    LNMonitor* m = bench.monitor(MonitorIcmp, kParams, "127.0.0.1", 1);
    LEInetICMPPing probe(bench.context, bench.handler.get());
    const LNMonitor::Result r = bench.run(probe, m);
    EXPECT_EQ(r.color, ColorBlack);
    EXPECT_EQ(r.statusText, "The ICMP library is not loaded.");
}

// The time-out of an echo that is answered: a loopback reply comes at once,
// and the limit only bounds how long a machine too busy to run the check's
// thread (a sanitized build among other builds) may take to read it.
constexpr int kAnsweredEchoLimit = 30;

// The real library.
class WithTheLibrary : public ::testing::Test
{
protected:
    void SetUp() override
    {
        library = ::dlopen(ORV_ICMP_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << ::dlerror();
        bench = std::make_unique<ProbeBench>(library);
    }
    void TearDown() override
    {
        bench.reset();
        if (library)
            ::dlclose(library);
    }

    void* library = nullptr;
    std::unique_ptr<ProbeBench> bench;
};

TEST_F(WithTheLibrary, TheLoopbackAddressAnswers)
{
    LNMonitor* m = bench->monitor(MonitorIcmp, {{"retryCount", "3"}, {"ttl", "64"}, {"packetSize", "1000"}}, "127.0.0.1",
                                  kAnsweredEchoLimit);
    LEInetICMPPing probe(bench->context, bench->handler.get());
    const LNMonitor::Result r = bench->run(probe, m);
    EXPECT_EQ(r.color, ColorGreen) << r.statusText;
    EXPECT_EQ(r.statusText.rfind("Roundtrip time is ", 0), 0u) << r.statusText;
}

TEST_F(WithTheLibrary, ParallelProbesGetTheirOwnReplies)
{
    std::vector<LNMonitor*> m;
    std::vector<std::unique_ptr<LEInetICMPPing>> probes;
    for (int i = 0; i < 4; ++i) {
        m.push_back(bench->monitor(MonitorIcmp, {{"retryCount", "5"}, {"ttl", "64"}, {"packetSize", "56"}}, "127.0.0.1",
                                   kAnsweredEchoLimit));
        probes.push_back(std::make_unique<LEInetICMPPing>(bench->context, bench->handler.get()));
        probes.back()->set_monitor(m.back(), -1);
    }
    for (auto& p : probes)
        bench->handler->handle_timeout(ACE_Time_Value::zero, p.get());
    for (auto& p : probes)
        awaitCheckEnd(*p);
    for (LNMonitor* x : m)
        EXPECT_EQ(x->color(), ColorGreen) << x->statusText();
}

TEST_F(WithTheLibrary, AHostThatDropsEchoTimesOut)
{
    NetNamespace net;
    if (!net.ready())
        GTEST_SKIP() << net.why();
    LNMonitor* m = bench->monitor(MonitorIcmp, {{"retryCount", "2"}, {"ttl", "64"}, {"packetSize", "32"}},
                                  net.silent_address(), 1);
    std::unique_ptr<LEInetICMPPing> probe;
    // The probe's socket is made, and stays, in the namespace.
    ASSERT_TRUE(net.inside([&] { probe = std::make_unique<LEInetICMPPing>(bench->context, bench->handler.get()); }));
    const LNMonitor::Result r = bench->run(*probe, m);
    EXPECT_EQ(r.color, ColorRed);
    EXPECT_EQ(r.statusText, "Request timed out. 100% losses.");
}

// A check waiting on a host that never answers ends as soon as its probe
// is asked to stop, long before its time-out; the worker's handle, which
// that request was cancelled on, serves the next probe's check.
TEST_F(WithTheLibrary, AStopEndsAnEchoToASilentHostAtOnce)
{
    const LimitScope limit(1);
    NetNamespace net;
    if (!net.ready())
        GTEST_SKIP() << net.why();
    auto sentInside = [&] {
        long n = -1;
        net.inside([&] { n = icmpOutEchoes(); });
        return n;
    };
    LNMonitor* silent = bench->monitor(MonitorIcmp, {{"retryCount", "3"}, {"ttl", "64"}, {"packetSize", "32"}},
                                       net.silent_address(), 30);
    LNMonitor* answering = bench->monitor(MonitorIcmp, kParams, "127.0.0.1", kAnsweredEchoLimit);
    std::unique_ptr<LEInetICMPPing> stopped;
    std::unique_ptr<LEInetICMPPing> next;
    ASSERT_TRUE(net.inside([&] {
        stopped = std::make_unique<LEInetICMPPing>(bench->context, bench->handler.get());
        next = std::make_unique<LEInetICMPPing>(bench->context, bench->handler.get());
    }));
    const long before = sentInside();
    ASSERT_GE(before, 0) << "the namespace's ICMP counters cannot be read";
    stopped->set_monitor(silent, -1);
    bench->handler->handle_timeout(ACE_Time_Value::zero, stopped.get());
    ASSERT_TRUE(waitUntil([&] { return sentInside() > before; }, std::chrono::seconds(10)));
    stopped->request_stop();
    EXPECT_TRUE(waitUntil([&] { return !stopped->busy(); }, std::chrono::seconds(10)));
    awaitCheckEnd(*stopped);
    EXPECT_EQ(sentInside(), before + 1);
    EXPECT_EQ(silent->statistics().countedChecks(), 0);
    EXPECT_EQ(resultsFor(bench->sink, silent->id()), 0);

    // The near namespace's own loopback answers.
    const LNMonitor::Result r = bench->run(*next, answering);
    EXPECT_EQ(r.color, ColorGreen) << r.statusText;
    EXPECT_EQ(bench->handler->worker_count(), 1u);
}

// One worker runs checks for probes of two namespaces in turn: each check's
// echo goes out from its probe's namespace, never over the socket the
// worker opened for the other.
TEST_F(WithTheLibrary, EachCheckUsesASocketOfItsProbesNamespace)
{
    const LimitScope limit(1);
    NetNamespace net;
    if (!net.ready())
        GTEST_SKIP() << net.why();
    const Params params = {{"retryCount", "1"}, {"ttl", "64"}, {"packetSize", "32"}};
    LNMonitor* here = bench->monitor(MonitorIcmp, params, "127.0.0.1", kAnsweredEchoLimit);
    LNMonitor* there = bench->monitor(MonitorIcmp, params, net.silent_address(), 1);
    LEInetICMPPing local(bench->context, bench->handler.get());
    std::unique_ptr<LEInetICMPPing> inside;
    ASSERT_TRUE(net.inside([&] { inside = std::make_unique<LEInetICMPPing>(bench->context, bench->handler.get()); }));
    struct Step
    {
        LEInetICMPPing* probe;
        LNMonitor* monitor;
        int color;
        const char* text;
    };
    const Step steps[] = {
        {&local, here, ColorGreen, nullptr},
        {inside.get(), there, ColorRed, "Request timed out. 100% losses."},
        {&local, here, ColorGreen, nullptr},
        {inside.get(), there, ColorRed, "Request timed out. 100% losses."},
    };
    for (const Step& s : steps) {
        const LNMonitor::Result r = bench->run(*s.probe, s.monitor);
        EXPECT_EQ(r.color, s.color) << r.statusText;
        if (s.text != nullptr) {
            EXPECT_EQ(r.statusText, s.text);
        }
    }
    EXPECT_EQ(bench->handler->worker_count(), 1u);
}

// A process that may open neither kind of ICMP socket gets no handle, and
// errno says why. The child leaves root's rights behind in a namespace of
// its own, whose ping_group_range admits nobody.
TEST_F(WithTheLibrary, NoPermissionGivesNoHandle)
{
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        int answer = -1;
        if (::unshare(CLONE_NEWNET) == 0) {
            const int fd = ::open("/proc/sys/net/ipv4/ping_group_range", O_WRONLY);
            const bool limited = fd >= 0 && ::write(fd, "1 0", 3) == 3;
            if (fd >= 0)
                ::close(fd);
            if (limited && ::setgid(65534) == 0 && ::setuid(65534) == 0) {
                auto create = reinterpret_cast<OrvIcmpCreateFileFn>(::dlsym(library, "IcmpCreateFile"));
                errno = 0;
                answer = create() == nullptr ? errno : 0;
            } else {
                answer = -2;
            }
        }
        const ssize_t written = ::write(pipeFds[1], &answer, sizeof answer);
        static_cast<void>(written);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    int answer = -3;
    const ssize_t got = ::read(pipeFds[0], &answer, sizeof answer);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof answer));
    if (answer == -1 || answer == -2)
        GTEST_SKIP() << "this machine cannot make a network namespace or drop root's rights";
    EXPECT_TRUE(answer == EACCES || answer == EPERM) << answer;
}

} // namespace
