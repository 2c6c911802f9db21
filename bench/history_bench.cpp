// Measures the memory that the monitors' results hold over a long run: N
// monitors, F of them changing colour at every check, get their results for
// H hours of a simulated clock, written as the engine writes them (result,
// then statistics) and read as the monitor list reads them (the counts).
// No waiting: the clock is the loop's own, so days pass in seconds.
//
//   history_bench [--monitors N] [--flapping F] [--flap-interval S]
//                 [--interval S] [--hours H] [--every H]
//
// One line every `every` simulated hours: the heap in use and the resident
// memory. The last line is
//   warmup_h=… heap_mb_warm=… heap_mb_end=… growth_after_warmup_kb=… rss_mb_end=… checks=…
// warmup_h: when the flapping monitors' histories were first full (a
// history keeps LNMonStat::kHistoryChecks checks); heap_mb_warm: the heap in
// use then; growth_after_warmup_kb: how much it grew from then to the end.
#include "BenchSupport.h"

#include "model/LNEnums.h"
#include "model/LNMonStat.h"
#include "model/LNMonitor.h"

#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct HistoryOptions
{
    int monitors = 2000;
    int flapping = 80;
    int flapInterval = 1;
    int interval = 60;
    int hours = 48;
    int every = 4;
};

double heapMb()
{
    return static_cast<double>(::mallinfo2().uordblks) / (1024.0 * 1024.0);
}

// Local time of a second of the simulated run, from 2026-01-01 00:00.
platform::SystemTime simulatedTime(std::int64_t second)
{
    platform::SystemTime t;
    t.year = 2026;
    t.month = 1;
    t.day = static_cast<std::uint16_t>(1 + (second / 86400) % 28);
    t.hour = static_cast<std::uint16_t>((second / 3600) % 24);
    t.minute = static_cast<std::uint16_t>((second / 60) % 60);
    t.second = static_cast<std::uint16_t>(second % 60);
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    HistoryOptions o;
    if (!bench::parseIntOptions(argc, argv,
                                {{"--monitors", &o.monitors},
                                 {"--flapping", &o.flapping, true},
                                 {"--flap-interval", &o.flapInterval},
                                 {"--interval", &o.interval},
                                 {"--hours", &o.hours},
                                 {"--every", &o.every}}) ||
        o.flapping > o.monitors) {
        std::fprintf(stderr, "usage: history_bench [--monitors N] [--flapping F] [--flap-interval S] [--interval S] "
                             "[--hours H] [--every H]\n");
        return 2;
    }

    std::vector<std::unique_ptr<LNMonitor>> monitors;
    std::vector<std::int64_t> due;
    for (int i = 0; i < o.monitors; ++i) {
        const bool flapping = i < o.flapping;
        monitors.push_back(std::make_unique<LNMonitor>(i + 5, nullptr, "monitor", MonitorTcp,
                                                       flapping ? o.flapInterval : o.interval));
        // Phases spread over the interval, as the engine spreads them.
        due.push_back(i % (flapping ? o.flapInterval : o.interval));
    }

    const std::int64_t end = std::int64_t{o.hours} * 3600;
    const std::int64_t warmSecond = o.flapping > 0 ? std::int64_t{LNMonStat::kHistoryChecks} * o.flapInterval : 0;
    double warmHeap = -1;
    double warmHour = -1;
    long checks = 0;
    long countsRead = 0;
    std::printf("hour heap_mb rss_mb\n");
    for (std::int64_t second = 0; second < end; ++second) {
        const platform::SystemTime now = simulatedTime(second);
        const auto tick = static_cast<std::uint32_t>(second * 1000);
        for (std::size_t i = 0; i < monitors.size(); ++i) {
            if (due[i] != second)
                continue;
            LNMonitor& m = *monitors[i];
            const bool flapping = static_cast<int>(i) < o.flapping;
            const int color = flapping && (due[i] / m.interval()) % 2 == 0 ? ColorRed : ColorGreen;
            m.changeResult([&](LNMonitor::Result& r) {
                r.color = color;
                r.statusText = color == ColorGreen ? "Ok." : "Connection refused.";
                r.responseTime = 1;
                r.lastChange = now;
            });
            m.updateStatistics(now, tick);
            countsRead += m.counts().green;
            due[i] = second + m.interval();
            ++checks;
        }
        if (warmHour < 0 && second + 1 >= warmSecond) {
            warmHeap = heapMb();
            warmHour = static_cast<double>(second + 1) / 3600.0;
        }
        if ((second + 1) % (std::int64_t{o.every} * 3600) == 0)
            std::printf("%lld %.1f %.1f\n", static_cast<long long>((second + 1) / 3600), heapMb(),
                        static_cast<double>(bench::residentKb()) / 1024.0);
    }
    const double endHeap = heapMb();
    const double growthKb = warmHeap < 0 ? -1 : (endHeap - warmHeap) * 1024.0;
    std::printf("warmup_h=%.1f heap_mb_warm=%.1f heap_mb_end=%.1f growth_after_warmup_kb=%.0f rss_mb_end=%.1f "
                "checks=%ld\n",
                warmHour, warmHeap, endHeap, growthKb, static_cast<double>(bench::residentKb()) / 1024.0, checks);
    return countsRead >= 0 ? 0 : 1;
}
