/*
 * Reads processor, memory, process and login figures from the proc root and utmp file named in
 * each instance's settings, which are copied at construction from a process-wide default under its
 * mutex. The static parsers take plain text, so tests can feed them directly. The members read the
 * files, prefix parse errors with the file's path and throw std::runtime_error on any failure.
 * cpuLoadPercent takes two /proc/stat samples, separated by the interval or the test hook, and
 * turns their difference into a percentage.
 */
#include "platform/HostPerformance.h"

#include "platform/AtomicFile.h"
#include "platform/SystemErrorText.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utmp.h>

namespace platform {

namespace {

std::mutex& settingsLock()
{
    static std::mutex lock;
    return lock;
}

HostPerformanceSettings& defaultSettings()
{
    static HostPerformanceSettings settings;  // guarded by settingsLock()
    return settings;
}

// When the failed read leaves errno at 0, EIO is reported instead, so the message still names an
// error.
std::string readProcFile(const std::string& path)
{
    std::string text;
    if (!readWholeFile(path, text))
        throw std::runtime_error(path + ": " + errnoText(errno ? errno : EIO));
    return text;
}

struct DirCloser
{
    void operator()(DIR* d) const { ::closedir(d); }
};

// Accepts only non-empty, all-decimal names: "1234" passes, while ".", ".." and "self" do not.
bool allDigits(const char* name)
{
    if (!*name)
        return false;
    for (const char* p = name; *p; ++p)
        if (*p < '0' || *p > '9')
            return false;
    return true;
}

} // namespace

HostPerformance::HostPerformance()
{
    std::lock_guard<std::mutex> guard(settingsLock());
    settings_ = defaultSettings();
}

HostPerformance::HostPerformance(HostPerformanceSettings settings) : settings_(std::move(settings)) {}

void HostPerformance::setDefaultSettings(const HostPerformanceSettings& settings)
{
    std::lock_guard<std::mutex> guard(settingsLock());
    defaultSettings() = settings;
}

CpuTimes HostPerformance::parseCpuTimes(const std::string& statText)
{
    // "cpu  user nice system idle iowait irq softirq steal guest guest_nice";
    // guest time is already part of user time, so it is not added again.
    std::istringstream in(statText);
    std::string line;
    while (std::getline(in, line)) {
        // Only the aggregate line starting "cpu " matches; the per-processor "cpu0", "cpu1" lines
        // lack the space and are skipped.
        if (line.rfind("cpu ", 0) != 0)
            continue;
        std::istringstream fields(line.substr(4));
        uint64_t v[8] = {};
        int n = 0;
        while (n < 8 && fields >> v[n])
            ++n;
        // Fewer than four numbers means there is no idle column, so the parse gives up and throws
        // below.
        if (n < 4)
            break;
        CpuTimes t;
        for (int i = 0; i < n; ++i)
            t.total += v[i];
        // Idle and iowait both count as not busy. For example, fields 100 5 50 800 45 0 0 0 give a
        // total of 1000, idle 845 and busy 155.
        const uint64_t idle = v[3] + (n > 4 ? v[4] : 0);
        t.busy = t.total - idle;
        return t;
    }
    throw std::runtime_error("the processor line of stat cannot be read");
}

uint32_t HostPerformance::loadBetween(const CpuTimes& first, const CpuTimes& second)
{
    // A counter that went backwards or did not move gives 0, avoiding a division by zero and an
    // unsigned underflow.
    if (second.total <= first.total || second.busy < first.busy)
        return 0;
    const double busy = static_cast<double>(second.busy - first.busy);
    const double total = static_cast<double>(second.total - first.total);
    // Adding 0.5 rounds halves up: busy 155 of 1000 gives 15.5 + 0.5 = 16.0, which becomes 16.
    const double percent = busy / total * 100.0 + 0.5;
    return percent >= 100.0 ? 100u : static_cast<uint32_t>(percent);
}

MemoryFigures HostPerformance::parseMeminfo(const std::string& meminfoText)
{
    MemoryFigures m;
    bool total = false, available = false;
    uint64_t memFree = 0, buffers = 0, cached = 0;
    std::istringstream in(meminfoText);
    std::string key;
    uint64_t value = 0;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        // Lines without a key and a number are skipped; the key keeps its trailing colon, and the
        // "kB" unit is never read.
        if (!(fields >> key >> value))
            continue;
        if (key == "MemTotal:") {
            m.memTotal = value;
            total = true;
        } else if (key == "MemAvailable:") {
            m.memAvailable = value;
            available = true;
        } else if (key == "MemFree:") {
            memFree = value;
        } else if (key == "Buffers:") {
            buffers = value;
        } else if (key == "Cached:") {
            cached = value;
        } else if (key == "SwapTotal:") {
            m.swapTotal = value;
        } else if (key == "SwapFree:") {
            m.swapFree = value;
        }
    }
    if (!total)
        throw std::runtime_error("meminfo gives no MemTotal");
    // Kernels before 3.14 do not estimate the available memory themselves.
    if (!available)
        m.memAvailable = memFree + buffers + cached;
    // Clamping keeps memTotal minus memAvailable, and swapTotal minus swapFree, from underflowing
    // in callers.
    if (m.memAvailable > m.memTotal)
        m.memAvailable = m.memTotal;
    if (m.swapFree > m.swapTotal)
        m.swapFree = m.swapTotal;
    return m;
}

CpuTimes HostPerformance::sampleCpu() const
{
    const std::string path = settings_.procRoot + "/stat";
    try {
        return parseCpuTimes(readProcFile(path));
    } catch (const std::runtime_error& e) {
        // Only the parse error lacks a path; a '/' in the message means readProcFile's error,
        // which already names the file, so it is rethrown unchanged.
        if (std::strchr(e.what(), '/'))
            throw;
        throw std::runtime_error(path + ": " + e.what());
    }
}

uint32_t HostPerformance::cpuLoadPercent() const
{
    const CpuTimes first = sampleCpu();
    if (settings_.betweenSamples)
        settings_.betweenSamples();
    else
        std::this_thread::sleep_for(settings_.sampleInterval);
    return loadBetween(first, sampleCpu());
}

MemoryFigures HostPerformance::memory() const
{
    const std::string path = settings_.procRoot + "/meminfo";
    const std::string text = readProcFile(path);
    // The read stays outside the try, so its error, which already carries the path, is not
    // prefixed twice.
    try {
        return parseMeminfo(text);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(path + ": " + e.what());
    }
}

uint32_t HostPerformance::processCount() const
{
    std::unique_ptr<DIR, DirCloser> dir(::opendir(settings_.procRoot.c_str()));
    if (!dir)
        throw std::runtime_error(settings_.procRoot + ": " + errnoText(errno));
    uint32_t n = 0;
    while (const dirent* e = ::readdir(dir.get())) {
        if (!allDigits(e->d_name))
            continue;
        // Some filesystems report DT_UNKNOWN, so stat decides whether the entry is a folder.
        bool folder = e->d_type == DT_DIR;
        if (e->d_type == DT_UNKNOWN) {
            struct stat st;
            folder = ::stat((settings_.procRoot + "/" + e->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        if (folder)
            ++n;
    }
    return n;
}

uint32_t HostPerformance::userCount() const
{
    const std::string path = settings_.utmpPath.empty() ? std::string(_PATH_UTMP) : settings_.utmpPath;
    // Read the records ourselves: utmpname() and getutent() share one
    // process-wide position, which other threads could move.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // No utmp file means nobody has logged in since boot.
        if (errno == ENOENT)
            return 0;
        throw std::runtime_error(path + ": " + errnoText(errno));
    }
    uint32_t n = 0;
    utmp record;
    for (;;) {
        const ssize_t got = ::read(fd, &record, sizeof record);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int e = errno;
            ::close(fd);
            throw std::runtime_error(path + ": " + errnoText(e));
        }
        // A short record, such as a truncated tail of the file, ends the count.
        if (got != static_cast<ssize_t>(sizeof record))
            break;
        if (record.ut_type != USER_PROCESS || record.ut_pid <= 0)
            continue;
        // A session whose process died without a logout record is no user.
        struct stat st;
        // The session counts only while an entry for its process id exists under the proc root.
        if (::stat((settings_.procRoot + "/" + std::to_string(record.ut_pid)).c_str(), &st) == 0)
            ++n;
    }
    ::close(fd);
    return n;
}

} // namespace platform
