// Measures the engine: N TCP port monitors run through QplAoProxy at one
// interval against the benchmarks' loopback server, which runs in a child
// process so that its CPU time is not counted as the engine's.
//
//   engine_bench --monitors N --interval S --seconds T [--timeout S] [--raw 0|1]
//
// Beside the engine the same run drives a raw dialogue loop: one thread,
// epoll, the TCP port check's dialogue (connect, send the handshake line,
// read the reply, close) against the same server, first paced like the
// engine (N dialogues every S seconds), then flat out. That is the floor a
// check can cost; the engine's figures are read against it.
//
// The engine's line is
//   checks_per_s=… lateness_p99_ms=… engine_cpu_pct=… rss_kb_per_monitor=… add_all_ms=…
// and, with --raw 1 (the default), the last line is
//   raw_cpu_us_per_check=… raw_peak_checks_per_s=… cpu_ratio=… peak_ratio=…
// cpu_ratio is the engine's CPU per check over the raw loop's at the same
// pace; peak_ratio the engine's checks per second over the raw loop's peak,
// which means the engine's peak only when its run was saturated (more
// checks due than it could start: lateness grows). peak_cpu_ratio is the
// raw loop's CPU per check at its peak over the engine's in its run: the
// same comparison, unmoved by what else the machine runs meanwhile.
// Measuring begins one interval after every monitor has begun its first
// check and lasts T seconds.
// checks_per_s: checks ended per second while measuring;
// lateness_p99_ms: the 99th percentile of how much later than one interval
// after a monitor's previous check its next check began, which is the
// engine's schedule, sampled from each monitor's third check on: the first
// is what add_all_ms measures, and the second of monitors started in a
// crowd comes sooner by design (the engine spreads them over the interval);
// engine_cpu_pct: CPU time of the engine thread over the measured time;
// rss_kb_per_monitor: resident memory added per monitor (monitor, handler,
// timers); add_all_ms: from handing every monitor over (one bulk add, as a
// project that opens does) until the engine has added them all and
// scheduled their first checks; first_checks_ms (second line): until every
// monitor's first check began, which past the engine's peak is bounded by
// the rate it can check at.
#include "model/LEMessageSink.h"
#include "model/LNDevice.h"
#include "model/LNEnums.h"
#include "model/LNMonitor.h"
#include "monitoring/QplAoProxy.h"

#include "BenchSupport.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <pthread.h>
#include <queue>
#include <time.h>
#include <signal.h>
#include <string>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using bench::cpuSeconds;
using bench::residentKb;
using bench::waitFor;

using Clock = std::chrono::steady_clock;

struct Options
{
    int monitors = 10000;
    int interval = 5;
    int seconds = 30;
    int timeout = 5;
    int raw = 1;
};

bool parse(int argc, char** argv, Options& o)
{
    return bench::parseIntOptions(argc, argv,
                                  {{"--monitors", &o.monitors},
                                   {"--interval", &o.interval},
                                   {"--seconds", &o.seconds},
                                   {"--timeout", &o.timeout},
                                   {"--raw", &o.raw, true}});
}



// Counts on the engine thread; the main thread reads the atomics and, after
// the engine has stopped, the histogram.
class BenchSink : public LEMessageSink
{
public:

    BenchSink(int monitors, int interval)
        : interval_(std::chrono::seconds(interval)), lastStart_(static_cast<size_t>(monitors) + 1),
          starts_(static_cast<size_t>(monitors) + 1, 0)
    {
    }

    using LEMessageSink::post;
    void post(const LEMessage& m) override
    {
        if (!clockKnown_.load(std::memory_order_relaxed)) {
            // The engine thread's own CPU clock, readable from the main thread.
            clockid_t clock;
            if (::pthread_getcpuclockid(::pthread_self(), &clock) == 0) {
                engineClock_ = clock;
                clockKnown_.store(true);
            }
        }
        if (m.message == WM_MONITOR_REFRESH && std::strcmp(m.text, "FCTR: add_handler..") == 0) {
            ++added;
            return;
        }
        if (m.message == WM_MONITOR_REFRESH && std::strcmp(m.text, "HNDL: probe_begin..") == 0) {
            const auto now = Clock::now();
            auto& last = lastStart_[static_cast<size_t>(m.monitorId)];
            const int started = ++starts_[static_cast<size_t>(m.monitorId)];
            if (started == 1) {
                ++firstStarts;
            } else if (started >= 3 && measuring.load(std::memory_order_relaxed)) {
                const auto late = std::chrono::duration_cast<std::chrono::microseconds>(now - (last + interval_)).count();
                histogram_.add(late);
            }
            last = now;
            return;
        }
        const bool result = (m.message == WM_MONITOR_REFRESH && std::strcmp(m.text, "HNDL: update state..") == 0)
            || (m.message == WM_MONITOR_RESULT && m.runState == RunScheduled);
        if (result) {
            ++checks;
            if (m.color != ColorGreen)
                ++failed;
        }
    }

    // CPU seconds the engine thread has used so far (0 before its first message).
    double engineCpu() const { return clockKnown_.load() ? cpuSeconds(engineClock_) : 0; }

    double lateness(double percentile) const
    {
        return histogram_.percentile(percentile);
    }
    std::uint64_t samples() const { return histogram_.samples(); }

    std::atomic<int> firstStarts{0};
    std::atomic<int> added{0};
    std::atomic<std::int64_t> checks{0};
    std::atomic<std::int64_t> failed{0};
    std::atomic<bool> measuring{false};

private:
    const Clock::duration interval_;
    std::vector<Clock::time_point> lastStart_;
    std::vector<int> starts_;
    bench::LatenessHistogram histogram_;
    std::atomic<bool> clockKnown_{false};
    clockid_t engineClock_{};
};


// The raw dialogue loop. Each slot runs one dialogue at a time: connect,
// send the handshake line, read until the reply comes, close. Paced, slot i
// starts a dialogue every `interval` (spread over the first interval, as the
// engine spreads a crowd); flat out (interval zero), a slot starts its next
// dialogue as soon as its last ended. Single thread; returns the dialogues
// ended and the thread's CPU seconds over `seconds`.
struct RawResult
{
    std::int64_t checks = 0;
    std::int64_t failed = 0;
    double cpu = 0;
    double wall = 0;
};

RawResult rawLoop(int port, int slots, std::chrono::milliseconds interval, int seconds)
{
    struct Slot
    {
        int fd = -1;
        bool sent = false;
        Clock::time_point due;
    };
    std::vector<Slot> slot(static_cast<size_t>(slots));
    const int ep = ::epoll_create1(EPOLL_CLOEXEC);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(port));
    static const char kLine[] = "Test handshake\r\n";

    using Due = std::pair<Clock::time_point, int>;
    std::priority_queue<Due, std::vector<Due>, std::greater<>> timers;
    const auto begin = Clock::now();
    for (int i = 0; i < slots; ++i)
        timers.emplace(begin + (interval.count() > 0 ? interval * i / slots : Clock::duration::zero()), i);

    RawResult r;
    const auto measureFrom = begin + (interval.count() > 0 ? interval : std::chrono::milliseconds(200));
    const auto end = measureFrom + std::chrono::seconds(seconds);
    double cpu0 = 0;
    bool measuring = false;
    std::vector<epoll_event> events(1024);
    char buffer[512];

    auto finish = [&](int i, bool ok) {
        Slot& s = slot[static_cast<size_t>(i)];
        ::close(s.fd);  // also leaves the epoll set
        s.fd = -1;
        if (measuring) {
            ++r.checks;
            if (!ok)
                ++r.failed;
        }
        timers.emplace(interval.count() > 0 ? s.due + interval : Clock::now(), i);
    };
    auto start = [&](int i, Clock::time_point due) {
        Slot& s = slot[static_cast<size_t>(i)];
        s.due = due;
        s.sent = false;
        s.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (s.fd == -1) {
            timers.emplace(Clock::now() + std::chrono::milliseconds(10), i);
            return;
        }
        if (::connect(s.fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == -1 && errno != EINPROGRESS) {
            finish(i, false);
            return;
        }
        epoll_event ev{};
        ev.events = EPOLLOUT;
        ev.data.u32 = static_cast<std::uint32_t>(i);
        ::epoll_ctl(ep, EPOLL_CTL_ADD, s.fd, &ev);
    };

    for (;;) {
        auto now = Clock::now();
        if (!measuring && now >= measureFrom) {
            measuring = true;
            cpu0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        }
        if (now >= end)
            break;
        while (!timers.empty() && timers.top().first <= now) {
            const auto [due, i] = timers.top();
            timers.pop();
            start(i, due);
        }
        // Rounded up: a wait rounded down to 0 ms would spin until the next
        // dialogue is due and count that as the loop's CPU.
        int wait = 10;
        if (!timers.empty())
            wait = static_cast<int>(std::clamp<long>(
                std::chrono::ceil<std::chrono::milliseconds>(timers.top().first - now).count(), 0, 10));
        const int n = ::epoll_wait(ep, events.data(), static_cast<int>(events.size()), wait);
        for (int k = 0; k < n; ++k) {
            const int i = static_cast<int>(events[static_cast<size_t>(k)].data.u32);
            Slot& s = slot[static_cast<size_t>(i)];
            if (s.fd == -1)
                continue;
            if (!s.sent) {
                int error = 0;
                socklen_t length = sizeof error;
                ::getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &error, &length);
                if (error != 0 || ::send(s.fd, kLine, sizeof kLine - 1, MSG_NOSIGNAL) < 0) {
                    finish(i, false);
                    continue;
                }
                s.sent = true;
                epoll_event ev{};
                ev.events = EPOLLIN;
                ev.data.u32 = static_cast<std::uint32_t>(i);
                ::epoll_ctl(ep, EPOLL_CTL_MOD, s.fd, &ev);
                continue;
            }
            const ssize_t got = ::recv(s.fd, buffer, sizeof buffer, 0);
            if (got > 0)
                finish(i, true);
            else if (got == 0 || (errno != EAGAIN && errno != EINTR))
                finish(i, false);
        }
    }
    r.cpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu0;
    r.wall = std::chrono::duration<double>(Clock::now() - measureFrom).count();
    for (Slot& s : slot)
        if (s.fd != -1)
            ::close(s.fd);
    ::close(ep);
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr, "usage: engine_bench --monitors N --interval S --seconds T [--timeout S]\n");
        return 2;
    }

    bench::raiseOpenFileLimit();
    bench::LoopbackServer server;
    const int port = server.start();
    if (port == 0)
        return 1;

    BenchSink sink(o.monitors, o.interval);
    auto proxy = std::make_unique<QplAoProxy>();
    proxy->open(&sink);
    proxy->start_scheduler();
    proxy->start_engine();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const long rssBefore = residentKb();

    LNDevice device(o.monitors + 1, nullptr, "loopback", "127.0.0.1");
    std::vector<std::unique_ptr<LNMonitor>> monitors;
    monitors.reserve(static_cast<size_t>(o.monitors));
    for (int i = 1; i <= o.monitors; ++i) {
        auto m = std::make_unique<LNMonitor>(i, &device, "port " + std::to_string(i), MonitorTcp, o.interval);
        m->setTimeout(o.timeout);
        m->setParam("serverPort", std::to_string(port));
        monitors.push_back(std::move(m));
    }

    const auto addStart = Clock::now();
    std::vector<LNMonitor*> all;
    all.reserve(monitors.size());
    for (auto& m : monitors)
        all.push_back(m.get());
    proxy->add_handlers(std::move(all), true);
    waitFor([&] { return sink.added.load() >= o.monitors; }, std::chrono::seconds(120));
    const double addAllMs = std::chrono::duration<double, std::milli>(Clock::now() - addStart).count();
    const bool allStarted = waitFor([&] { return sink.firstStarts.load() >= o.monitors; }, std::chrono::seconds(120));
    const double firstChecksMs = std::chrono::duration<double, std::milli>(Clock::now() - addStart).count();
    if (!allStarted)
        std::fprintf(stderr, "engine_bench: only %d of %d monitors started\n", sink.firstStarts.load(), o.monitors);

    // One interval to settle: by then every monitor has had its second
    // check and runs on its own schedule.
    std::this_thread::sleep_for(std::chrono::seconds(o.interval));

    const double cpu0 = sink.engineCpu();
    const auto wall0 = Clock::now();
    const std::int64_t checks0 = sink.checks.load();
    const std::int64_t failed0 = sink.failed.load();
    sink.measuring.store(true);

    std::this_thread::sleep_for(std::chrono::seconds(o.seconds));

    sink.measuring.store(false);
    const double cpu1 = sink.engineCpu();
    const auto wall1 = Clock::now();
    const std::int64_t checks = sink.checks.load() - checks0;
    const std::int64_t failed = sink.failed.load() - failed0;
    const long rssAfter = residentKb();

    proxy->stop_engine();
    proxy->stop_scheduler();
    proxy.reset();

    // The raw loop against the same server: paced as the engine was, then
    // flat out with enough dialogues in flight to keep one core busy.
    RawResult paced;
    RawResult peak;
    if (o.raw) {
        paced = rawLoop(port, o.monitors, std::chrono::seconds(o.interval), o.seconds);
        peak = rawLoop(port, std::min(o.monitors, 512), std::chrono::milliseconds(0), std::min(o.seconds, 10));
    }
    server.stop();

    const double wall = std::chrono::duration<double>(wall1 - wall0).count();
    const double checksPerS = wall > 0 ? static_cast<double>(checks) / wall : 0;
    const double cpuPct = wall > 0 ? 100.0 * (cpu1 - cpu0) / wall : 0;
    const double rssPerMonitor = static_cast<double>(rssAfter - rssBefore) / o.monitors;

    std::printf("monitors=%d interval_s=%d timeout_s=%d measured_s=%.1f\n", o.monitors, o.interval, o.timeout, wall);
    std::printf("checks=%lld not_green=%lld lateness_samples=%llu lateness_p50_ms=%.1f lateness_max_ms=%.1f "
                "first_checks_ms=%.0f\n",
                static_cast<long long>(checks), static_cast<long long>(failed),
                static_cast<unsigned long long>(sink.samples()), sink.lateness(0.50), sink.lateness(1.0), firstChecksMs);
    std::printf("checks_per_s=%.1f lateness_p99_ms=%.1f engine_cpu_pct=%.1f rss_kb_per_monitor=%.2f add_all_ms=%.0f\n",
                checksPerS, sink.lateness(0.99), cpuPct, rssPerMonitor, addAllMs);
    if (o.raw) {
        const double engineUs = checks > 0 ? 1e6 * (cpu1 - cpu0) / static_cast<double>(checks) : 0;
        const double rawUs = paced.checks > 0 ? 1e6 * paced.cpu / static_cast<double>(paced.checks) : 0;
        const double rawPeak = peak.wall > 0 ? static_cast<double>(peak.checks) / peak.wall : 0;
        std::printf("engine_cpu_us_per_check=%.1f raw_checks=%lld raw_failed=%lld raw_peak_failed=%lld\n", engineUs,
                    static_cast<long long>(paced.checks), static_cast<long long>(paced.failed),
                    static_cast<long long>(peak.failed));
        // On a busy machine the two loops get unequal shares of a core, and
        // the peaks measured one after the other differ by that too; the
        // CPU each spends on a check at its peak does not.
        const double rawPeakUs = peak.checks > 0 ? 1e6 * peak.cpu / static_cast<double>(peak.checks) : 0;
        std::printf("raw_peak_cpu_us_per_check=%.1f peak_cpu_ratio=%.2f\n", rawPeakUs,
                    engineUs > 0 ? rawPeakUs / engineUs : 0);
        std::printf("raw_cpu_us_per_check=%.1f raw_peak_checks_per_s=%.0f cpu_ratio=%.2f peak_ratio=%.2f\n", rawUs,
                    rawPeak, rawUs > 0 ? engineUs / rawUs : 0, rawPeak > 0 ? checksPerS / rawPeak : 0);
    }
    return allStarted ? 0 : 1;
}
