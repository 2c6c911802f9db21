// What the benchmarks share: the process's resident memory, CPU clocks, a
// polling wait, and the histogram of check lateness. Header only; each
// benchmark is one program.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <time.h>
#include <vector>

namespace bench {

inline long residentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

inline double cpuSeconds(clockid_t clock)
{
    timespec ts{};
    ::clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Polls `done` every `step` until it holds or `limit` passed.
inline bool waitFor(const std::function<bool()>& done, std::chrono::seconds limit,
                    std::chrono::milliseconds step = std::chrono::milliseconds(1))
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(step);
    }
    return true;
}

// Lateness in 0.1 ms bins up to 10 s; a later check lands in the last bin.
// Not locked: its owner guards it where several threads add.
class LatenessHistogram
{
public:
    static constexpr int kBinsPerMs = 10;
    static constexpr int kBins = 10000 * kBinsPerMs;

    LatenessHistogram() : bins_(kBins + 1, 0) {}

    void add(std::int64_t lateMicroseconds)
    {
        const long bin = std::clamp<long>(static_cast<long>(lateMicroseconds * kBinsPerMs / 1000), 0, kBins);
        ++bins_[static_cast<size_t>(bin)];
    }

    std::uint64_t samples() const
    {
        std::uint64_t total = 0;
        for (std::uint32_t c : bins_)
            total += c;
        return total;
    }

    // The percentile (0 to 1) in milliseconds; 0 without samples.
    double percentile(double p) const
    {
        const std::uint64_t total = samples();
        if (total == 0)
            return 0;
        const auto wanted = static_cast<std::uint64_t>(p * static_cast<double>(total));
        std::uint64_t seen = 0;
        for (size_t i = 0; i < bins_.size(); ++i) {
            seen += bins_[i];
            if (seen > wanted || seen == total)
                return static_cast<double>(i + 1) / kBinsPerMs;
        }
        return static_cast<double>(kBins) / kBinsPerMs;
    }

private:
    std::vector<std::uint32_t> bins_;
};

} // namespace bench
