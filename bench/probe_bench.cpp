// Measures the thread-based checks: N file-existence monitors of a local
// file, or N ICMP monitors of 127.0.0.1-254, at an interval of 1 s, run
// through QplAoProxy as the program runs them.
//
//   probe_bench --kind file|icmp --monitors N --seconds T
//
// The last line is
//   checks_per_s=… lateness_p99_ms=… cpu_us_per_check=… rss_kb_per_monitor=…
// Measuring begins two intervals after every monitor has begun its first
// check and lasts T seconds.
// checks_per_s: checks ended per second while measuring;
// lateness_p99_ms: the 99th percentile of how much later than one interval
// after a monitor's previous check began its next one began (a tick that
// waits for a free slot counts when its check begins), from each monitor's
// third check on;
// cpu_us_per_check: CPU time of the whole process (engine thread and the
// check threads) over the checks ended;
// rss_kb_per_monitor: resident memory added per monitor (monitor, probe,
// timer, and any thread kept for it).
//
//   probe_bench --sweep N
//
// checks 127.0.0.1 to 127.0.0.N once each by ICMP monitors, then has
// `fping -q -c1 -i 1` echo the same addresses, and compares the CPU time
// each took. The last line is
//   orv_cpu_ms=… fping_cpu_ms=… cpu_ratio=…
// orv_cpu_ms: this process's CPU time from adding the monitors until every
// one has its result (the engine runs already); fping_cpu_ms: the user and
// system time of the fping process, start-up included.
#include "common/LCOptions.h"
#include "model/LEMessageSink.h"
#include "model/LNDevice.h"
#include "model/LNEnums.h"
#include "model/LNMonitor.h"
#include "monitoring/QplAoProxy.h"

#include "BenchSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

using bench::cpuSeconds;
using bench::residentKb;
using bench::waitFor;

using Clock = std::chrono::steady_clock;

struct Options
{
    std::string kind = "file";
    int monitors = 1000;
    int seconds = 20;
    int sweep = 0;  // addresses of a one-time sweep; 0 for the steady run
    int limit = 0;  // option "max_probe_num" for the run; 0 leaves it
};

bool parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            return false;
        const std::string value = argv[++i];
        if (arg == "--kind") {
            if (value != "file" && value != "icmp")
                return false;
            o.kind = value;
        } else if (arg == "--sweep") {
            const int n = std::atoi(value.c_str());
            if (n <= 0 || n > 254)
                return false;
            o.sweep = n;
        } else if (arg == "--limit") {
            o.limit = std::atoi(value.c_str());
            if (o.limit <= 0)
                return false;
        } else if (arg == "--monitors" || arg == "--seconds") {
            const int n = std::atoi(value.c_str());
            if (n <= 0)
                return false;
            (arg == "--monitors" ? o.monitors : o.seconds) = n;
        } else {
            return false;
        }
    }
    return true;
}



// Messages come from the engine thread and from the check threads.
class BenchSink : public LEMessageSink
{
public:

    explicit BenchSink(int monitors)
        : lastStart_(static_cast<size_t>(monitors) + 1), starts_(static_cast<size_t>(monitors) + 1, 0)
    {
    }

    using LEMessageSink::post;
    void post(const LEMessage& m) override
    {
        if (m.monitorId <= 0 || static_cast<size_t>(m.monitorId) >= starts_.size())
            return;
        if (m.message == WM_MONITOR_REFRESH
            && (std::strcmp(m.text, "HNDL: handle_timeout..") == 0 || std::strcmp(m.text, "HNDL: finish_notice..") == 0)) {
            const auto now = Clock::now();
            std::lock_guard<std::mutex> guard(lock_);
            auto& last = lastStart_[static_cast<size_t>(m.monitorId)];
            const int started = ++starts_[static_cast<size_t>(m.monitorId)];
            if (started == 1) {
                ++firstStarts;
            } else if (started >= 3 && measuring.load(std::memory_order_relaxed)) {
                const auto late = std::chrono::duration_cast<std::chrono::microseconds>(now - (last + std::chrono::seconds(1))).count();
                histogram_.add(late);
            }
            last = now;
            return;
        }
        const bool result = (m.message == WM_MONITOR_REFRESH && std::strcmp(m.text, "PROB: update state..") == 0)
            || (m.message == WM_MONITOR_RESULT && m.runState == RunScheduled);
        if (result) {
            ++checks;
            if (m.color != ColorGreen)
                ++failed;
        }
    }

    double lateness(double percentile)
    {
        return histogram_.percentile(percentile);
    }

    std::atomic<int> firstStarts{0};
    std::atomic<std::int64_t> checks{0};
    std::atomic<std::int64_t> failed{0};
    std::atomic<bool> measuring{false};

private:
    std::mutex lock_;
    std::vector<Clock::time_point> lastStart_;
    std::vector<int> starts_;
    bench::LatenessHistogram histogram_;
};


extern "C" char** environ;

// The CPU time (user and system) of one run of fping over the addresses,
// in milliseconds; negative when it could not be run.
// Names the first monitor that did not end green (one is enough to look
// into), then stops the engine and its scheduler.
template <class Monitors>
void stopAndNameTheFirstNotGreen(std::unique_ptr<QplAoProxy>& proxy, const Monitors& monitors)
{
    for (const auto& m : monitors)
        if (m->color() != ColorGreen) {
            std::fprintf(stderr, "probe_bench: monitor %d shows %d: %s\n", m->id(), m->color(), m->statusText().c_str());
            break;
        }
    proxy->stop_engine();
    proxy->stop_scheduler();
    proxy.reset();
}

double fpingCpuMs(int addresses)
{
    std::vector<std::string> args = {"fping", "-q", "-c1", "-i", "1"};
    for (int i = 1; i <= addresses; ++i)
        args.push_back("127.0.0." + std::to_string(i));
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const int spawned = ::posix_spawnp(&child, "fping", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "probe_bench: fping: %s\n", std::strerror(spawned));
        return -1;
    }
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 1) {
        std::fprintf(stderr, "probe_bench: fping failed (status %d)\n", status);
        return -1;
    }
    auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Checks 127.0.0.1 to 127.0.0.`addresses` once each, then fping the same.
int sweep(int addresses, void* module)
{
    BenchSink sink(addresses);
    auto proxy = std::make_unique<QplAoProxy>();
    proxy->open(&sink, module);
    proxy->start_scheduler();
    proxy->start_engine();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    std::vector<std::unique_ptr<LNDevice>> devices;
    std::vector<std::unique_ptr<LNMonitor>> monitors;
    for (int i = 1; i <= addresses; ++i) {
        devices.push_back(std::make_unique<LNDevice>(addresses + i, nullptr, "loopback", "127.0.0." + std::to_string(i)));
        // An interval far beyond the run: one check each.
        auto m = std::make_unique<LNMonitor>(i, devices.back().get(), "sweep " + std::to_string(i), MonitorIcmp, 3600);
        m->setTimeout(1);
        m->setParam("retryCount", "1");
        m->setParam("ttl", "64");
        m->setParam("packetSize", "56");
        monitors.push_back(std::move(m));
    }
    const double cpu0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    for (auto& m : monitors)
        proxy->add_handler(m.get(), true);
    const bool all = waitFor([&] { return sink.checks.load() >= addresses; }, std::chrono::seconds(60),
                             std::chrono::milliseconds(1));
    const double cpu1 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    if (!all)
        std::fprintf(stderr, "probe_bench: only %lld of %d addresses checked\n",
                     static_cast<long long>(sink.checks.load()), addresses);
    stopAndNameTheFirstNotGreen(proxy, monitors);

    const double orvMs = (cpu1 - cpu0) * 1e3;
    const double fpingMs = fpingCpuMs(addresses);
    std::printf("addresses=%d checked=%lld failed=%lld\n", addresses, static_cast<long long>(sink.checks.load()),
                static_cast<long long>(sink.failed.load()));
    std::printf("orv_cpu_ms=%.1f fping_cpu_ms=%.1f cpu_ratio=%.2f\n", orvMs, fpingMs,
                fpingMs > 0 ? orvMs / fpingMs : 0.0);
    return all && fpingMs > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr, "usage: probe_bench --kind file|icmp --monitors N --seconds T\n"
                             "       probe_bench --sweep N (N at most 254)\n"
                             "  --limit L sets option max_probe_num for the run\n");
        return 2;
    }
    if (o.limit > 0)
        LCOptions::instance()->setInt("max_probe_num", o.limit);
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);

    const bool icmp = o.kind == "icmp" || o.sweep > 0;
    void* module = nullptr;
    if (icmp) {
        module = ::dlopen(ORV_ICMP_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            std::fprintf(stderr, "probe_bench: %s\n", ::dlerror());
            return 1;
        }
    }
    if (o.sweep > 0)
        return sweep(o.sweep, module);
    char path[] = "/tmp/probe_bench.XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd == -1) {
        std::perror("probe_bench: mkstemp");
        return 1;
    }
    ::close(fd);

    BenchSink sink(o.monitors);
    auto proxy = std::make_unique<QplAoProxy>();
    proxy->open(&sink, module);
    proxy->start_scheduler();
    proxy->start_engine();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const long rssBefore = residentKb();

    std::vector<std::unique_ptr<LNDevice>> devices;
    const int deviceCount = icmp ? 254 : 1;
    for (int d = 0; d < deviceCount; ++d)
        devices.push_back(std::make_unique<LNDevice>(o.monitors + 1 + d, nullptr, "loopback",
                                                     "127.0.0." + std::to_string(d + 1)));
    std::vector<std::unique_ptr<LNMonitor>> monitors;
    monitors.reserve(static_cast<size_t>(o.monitors));
    for (int i = 1; i <= o.monitors; ++i) {
        LNDevice* device = devices[static_cast<size_t>((i - 1) % deviceCount)].get();
        auto m = std::make_unique<LNMonitor>(i, device, "probe " + std::to_string(i),
                                             icmp ? MonitorIcmp : MonitorFileExists, 1);
        m->setTimeout(1);
        if (icmp) {
            m->setParam("retryCount", "1");
            m->setParam("ttl", "64");
            m->setParam("packetSize", "32");
        } else {
            m->setParam("name", path);
            m->setParam("what", "exist");
        }
        monitors.push_back(std::move(m));
    }
    for (auto& m : monitors)
        proxy->add_handler(m.get(), true);
    if (!waitFor([&] { return sink.firstStarts.load() >= o.monitors; }, std::chrono::seconds(120)))
        std::fprintf(stderr, "probe_bench: only %d of %d monitors started\n", sink.firstStarts.load(), o.monitors);
    std::this_thread::sleep_for(std::chrono::seconds(2));

    const double cpu0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const auto wall0 = Clock::now();
    const std::int64_t checks0 = sink.checks.load();
    const std::int64_t failed0 = sink.failed.load();
    sink.measuring.store(true);
    std::this_thread::sleep_for(std::chrono::seconds(o.seconds));
    sink.measuring.store(false);
    const double cpu1 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const auto wall1 = Clock::now();
    const std::int64_t checks = sink.checks.load() - checks0;
    const std::int64_t failed = sink.failed.load() - failed0;
    const long rssAfter = residentKb();
    stopAndNameTheFirstNotGreen(proxy, monitors);
    ::unlink(path);

    const double wall = std::chrono::duration<double>(wall1 - wall0).count();
    std::printf("kind=%s monitors=%d seconds=%d failed=%lld\n", o.kind.c_str(), o.monitors, o.seconds,
                static_cast<long long>(failed));
    std::printf("checks_per_s=%.0f lateness_p99_ms=%.1f cpu_us_per_check=%.1f rss_kb_per_monitor=%.2f\n",
                static_cast<double>(checks) / wall, sink.lateness(0.99),
                checks > 0 ? (cpu1 - cpu0) * 1e6 / static_cast<double>(checks) : 0.0,
                static_cast<double>(rssAfter - rssBefore) / o.monitors);
    return 0;
}
