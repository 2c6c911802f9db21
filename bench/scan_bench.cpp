// The discovery pool's sweep of a /24 against fping's at the same pace.
// Builds the test network of ScanNetwork (needs root), sweeps
// 192.0.2.0/24 by echo with a 500 ms time-out, and prints the pool's wall
// time, the mean interval between its echo requests, and fping's wall time
// when it sends at that interval. Exit status 1 when the pool takes more
// than twice as long as fping.
#include "RunCommand.h"
#include "ScanNetwork.h"
#include "discovery/LSNetworkProbes.h"
#include "discovery/LSThreadPool.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Used both as the pool's per-address time-out and as fping's -t, so each sweep waits the same
// time on a silent address.
constexpr int kTimeoutMs = 500;

// The real tests, with the start of every echo test noted.
class TimedProbes final : public LSAddressProbes
{
public:
    explicit TimedProbes(const std::string& library) : real_(library) {}
    bool loadIcmp() override { return real_.loadIcmp(); }
    void unloadIcmp() override { real_.unloadIcmp(); }
    std::string problem() const override { return real_.problem(); }
    // Each worker gets its own Tester around that worker's real tester, and all Testers write into
    // this object's one send list under its lock.
    std::unique_ptr<LSAddressTester> forWorker() override
    {
        return std::make_unique<Tester>(*this, real_.forWorker());
    }

    // Returns a copy made under the lock. main reads it only after the pool's block has ended,
    // then sorts the copy.
    std::vector<Clock::time_point> sends()
    {
        std::lock_guard guard(lock_);
        return sends_;
    }

private:
    class Tester final : public LSAddressTester
    {
    public:
        Tester(TimedProbes& owner, std::unique_ptr<LSAddressTester> real) : owner_(owner), real_(std::move(real)) {}
        // The time is taken before delegating, so it marks when the echo request starts, not when
        // its answer or time-out comes. The lock covers only the push, not the echo.
        bool echo(std::uint32_t address, int count, int timeoutMs, int packetSize, int ttl) override
        {
            {
                std::lock_guard guard(owner_.lock_);
                owner_.sends_.push_back(Clock::now());
            }
            return real_->echo(address, count, timeoutMs, packetSize, ttl);
        }
        std::string hardwareAddress(std::uint32_t address, int timeoutMs) override
        {
            return real_->hardwareAddress(address, timeoutMs);
        }
        std::string hostName(std::uint32_t address) override { return real_->hostName(address); }
        void cancel() override { real_->cancel(); }

    private:
        TimedProbes& owner_;
        std::unique_ptr<LSAddressTester> real_;
    };

    LSNetworkProbes real_;
    std::mutex lock_;
    std::vector<Clock::time_point> sends_;
};

class CountingSink final : public LSScanSink
{
public:
    void scanProgress(const std::string&, long) override {}
    // Interim results count toward neither total but still wake waiters. Each final result counts
    // once, and counts as answered when alive.
    void scanResult(std::unique_ptr<LSIPResult> result) override
    {
        std::lock_guard guard(lock_);
        if (!result->interim) {
            ++finals_;
            answered_ += result->alive ? 1 : 0;
        }
        changed_.notify_all();
    }
    // Rechecks the count on each notification and returns once n final results have arrived. With
    // n of 0 it returns at once.
    void waitFor(std::size_t n)
    {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [&] { return finals_ >= n; });
    }
    std::size_t answered()
    {
        std::lock_guard guard(lock_);
        return answered_;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::size_t finals_ = 0;
    std::size_t answered_ = 0;
};

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

} // namespace

int main()
{
    ScanNetwork& network = ScanNetwork::enter();
    // Status 2 marks a run that measured nothing, kept apart from 1, which means the pool was too
    // slow.
    if (!network.ready()) {
        std::fprintf(stderr, "scan_bench: %s\n", network.why().c_str());
        return 2;
    }
    TimedProbes probes(ORV_ICMP_LIBRARY);
    CountingSink sink;
    LSIPRange range{"192.0.2.0", "192.0.2.255"};
    LSInputData input;
    input.ranges = {&range};
    input.timeout = kTimeoutMs;
    input.resolveNames = false;

    const Clock::time_point started = Clock::now();
    std::size_t addresses = 0;
    {
        // The pool lives in this block so that its destruction falls inside poolWall, which is
        // read only after the block closes.
        LSThreadPool pool(&sink, nullptr, false, true, &probes);
        if (pool.open(input) != LSThreadPool::Started) {
            std::fprintf(stderr, "scan_bench: the scan did not start: %s\n", probes.problem().c_str());
            return 2;
        }
        addresses = pool.addresses().size();
        // Waits for one final result per address the pool listed, whatever their answers.
        sink.waitFor(addresses);
    }
    const double poolWall = seconds(Clock::now() - started);
    std::vector<Clock::time_point> sends = probes.sends();
    std::sort(sends.begin(), sends.end());
    // The mean gap is the span from the first to the last send over the number of gaps. For
    // example, 256 sends spread over 5.1 s give 5.1 / 255 = 20 ms. With fewer than two sends it is
    // 0. The next line rounds it to whole milliseconds, at least 1: 20.4 ms gives 20, and 0.3 ms
    // gives 1.
    const double interval = sends.size() > 1 ? seconds(sends.back() - sends.front()) / static_cast<double>(sends.size() - 1) : 0;

    // fping sends to one target after the other, `-i` apart, each once.
    const int intervalMs = std::max(1, static_cast<int>(interval * 1000 + 0.5));
    const Clock::time_point fpingStarted = Clock::now();
    // -q silences per-host lines, -r 0 sends each target once with no retries, and -g expands the
    // /24. 2>&1 folds stderr into the captured output.
    const CommandResult fping = runCommand("fping -q -r 0 -t " + std::to_string(kTimeoutMs) + " -i "
                                           + std::to_string(intervalMs) + " -g 192.0.2.0/24 2>&1");
    const double fpingWall = seconds(Clock::now() - fpingStarted);
    // fping exits 1 when some targets did not answer, which is normal for a sweep, so both 0 and 1
    // count as a finished run.
    if (fping.status < 0 || fping.status > 1) {
        std::fprintf(stderr, "scan_bench: fping failed (%d): %s\n", fping.status, fping.output.c_str());
        return 2;
    }

    std::printf("addresses scanned        %zu (%zu answered, %zu echo tests)\n", addresses, sink.answered(),
                sends.size());
    std::printf("pool wall time           %.3f s (20 workers, time-out %d ms)\n", poolWall, kTimeoutMs);
    std::printf("pool mean send interval  %.2f ms\n", interval * 1000);
    std::printf("fping wall time          %.3f s (-i %d ms)\n", fpingWall, intervalMs);
    std::printf("pool / fping             %.2f\n", poolWall / fpingWall);
    // Passes when the pool takes at most twice fping's time: 12.0 s against 6.0 s passes, 12.1 s
    // fails.
    return poolWall <= 2 * fpingWall ? 0 : 1;
}
