// This computer's performance figures, read from /proc and utmp: the
// counterpart of the WMI figures the performance check asks for. Any thread;
// the process-wide settings (a test seam for a fixture proc folder, a utmp
// file and the sampling interval) are guarded by their own mutex, taken only
// to copy them. Every figure is read anew at each call.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// Kilobytes, as /proc/meminfo gives them.
struct MemoryFigures
{
    uint64_t memTotal = 0;
    uint64_t memAvailable = 0;
    uint64_t swapTotal = 0;
    uint64_t swapFree = 0;
};

// Jiffies of all processors together since boot.
struct CpuTimes
{
    uint64_t busy = 0;
    uint64_t total = 0;
};

struct HostPerformanceSettings
{
    std::string procRoot = "/proc";
    std::string utmpPath;  // empty: the system's utmp file
    std::chrono::milliseconds sampleInterval{1000};
    // Runs between the two processor samples in place of the wait (tests).
    std::function<void()> betweenSamples;
};

class HostPerformance
{
public:
    // Takes the process-wide settings.
    HostPerformance();
    explicit HostPerformance(HostPerformanceSettings settings);

    // Each throws std::runtime_error with the reason when its source cannot
    // be read: a figure that cannot be read is never 0.
    // The load of all processors over the sampling interval, in whole percent
    // (halves up), from two samples of /proc/stat.
    uint32_t cpuLoadPercent() const;
    MemoryFigures memory() const;
    // Every process (each numeric folder of the proc root).
    uint32_t processCount() const;
    // Login sessions of utmp whose process still lives.
    uint32_t userCount() const;

    static CpuTimes parseCpuTimes(const std::string& statText);
    static uint32_t loadBetween(const CpuTimes& first, const CpuTimes& second);
    static MemoryFigures parseMeminfo(const std::string& meminfoText);

    static void setDefaultSettings(const HostPerformanceSettings& settings);

private:
    CpuTimes sampleCpu() const;

    HostPerformanceSettings settings_;
};

} // namespace platform
