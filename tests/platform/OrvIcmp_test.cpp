#include "platform/icmp/OrvIcmp.h"

#include "ChildProcess.h"
#include "IcmpCounter.h"
#include "ScanNetwork.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The library's functions, looked up as its users do.
struct Library
{
    Library()
    {
        module = ::dlopen(ORV_ICMP_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr)
            return;
        create = reinterpret_cast<OrvIcmpCreateFileFn>(::dlsym(module, "IcmpCreateFile"));
        close = reinterpret_cast<OrvIcmpCloseHandleFn>(::dlsym(module, "IcmpCloseHandle"));
        send = reinterpret_cast<OrvIcmpSendEchoFn>(::dlsym(module, "IcmpSendEcho"));
        cancel = reinterpret_cast<OrvIcmpCancelEchoFn>(::dlsym(module, "IcmpCancelEcho"));
        resume = reinterpret_cast<OrvIcmpResumeEchoFn>(::dlsym(module, "IcmpResumeEcho"));
    }
    ~Library()
    {
        if (module != nullptr)
            ::dlclose(module);
    }
    bool ready() const
    {
        return create != nullptr && close != nullptr && send != nullptr && cancel != nullptr && resume != nullptr;
    }

    void* module = nullptr;
    OrvIcmpCreateFileFn create = nullptr;
    OrvIcmpCloseHandleFn close = nullptr;
    OrvIcmpSendEchoFn send = nullptr;
    OrvIcmpCancelEchoFn cancel = nullptr;
    OrvIcmpResumeEchoFn resume = nullptr;
};

struct Echo
{
    std::uint32_t replies = 0;
    std::uint32_t status = 0;
    std::string from;
    std::string data;
};

Echo echo(const Library& lib, void* handle, const std::string& to, const std::string& data, unsigned timeoutMs = 10000)
{
    std::vector<unsigned char> reply(sizeof(OrvIcmpEchoReply) + 8 + data.size() + 64);
    OrvIcmpOptions options{};
    options.ttl = 64;
    Echo e;
    e.replies = lib.send(handle, ::inet_addr(to.c_str()), data.data(), static_cast<std::uint16_t>(data.size()),
                         &options, reply.data(), static_cast<std::uint32_t>(reply.size()), timeoutMs);
    const auto* r = reinterpret_cast<const OrvIcmpEchoReply*>(reply.data());
    e.status = r->status;
    in_addr a{r->address};
    e.from = ::inet_ntoa(a);
    if (e.replies != 0 && r->data != nullptr)
        e.data.assign(static_cast<const char*>(r->data), r->dataSize);
    return e;
}

std::size_t openFiles()
{
    std::size_t n = 0;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (const dirent* e = ::readdir(d))
            n += e->d_name[0] != '.';
        ::closedir(d);
    }
    return n;
}

// Runs `f` on a thread of its own in a network namespace made for it, with
// its loopback up and net.ipv4.ping_group_range set to `groups`; threads
// that `f` starts are in that namespace too. An empty text when it ran,
// else why not.
std::string inNewNamespace(const char* groups, const std::function<void()>& f)
{
    std::string why;
    std::thread t([&] {
        if (::unshare(CLONE_NEWNET) != 0) {
            why = std::string("unshare: ") + std::strerror(errno);
            return;
        }
        const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ifreq lo{};
        std::strcpy(lo.ifr_name, "lo");
        const bool up = s >= 0 && ::ioctl(s, SIOCGIFFLAGS, &lo) == 0
            && (lo.ifr_flags |= IFF_UP, ::ioctl(s, SIOCSIFFLAGS, &lo) == 0);
        if (s >= 0)
            ::close(s);
        // The sysctl belongs to the namespace of whoever opens it.
        const int range = ::open("/proc/sys/net/ipv4/ping_group_range", O_WRONLY | O_CLOEXEC);
        const bool set = range >= 0 && ::write(range, groups, std::strlen(groups)) == static_cast<ssize_t>(std::strlen(groups));
        if (range >= 0)
            ::close(range);
        if (!up || !set) {
            why = "cannot set up the namespace's loopback or group range";
            return;
        }
        f();
    });
    t.join();
    return why;
}

// Sets net.ipv4.icmp_echo_ignore_all of the calling thread's namespace.
bool ignoreEchoes(bool ignore)
{
    const int fd = ::open("/proc/sys/net/ipv4/icmp_echo_ignore_all", O_WRONLY | O_CLOEXEC);
    const bool set = fd >= 0 && ::write(fd, ignore ? "1" : "0", 1) == 1;
    if (fd >= 0)
        ::close(fd);
    return set;
}

} // namespace

// Each thread's echoes come back to it, with its own data, from the address
// it asked, however many threads wait on replies at once.
TEST(OrvIcmp, ParallelHandlesGetTheirOwnReplies)
{
    Library lib;
    ASSERT_TRUE(lib.ready()) << ::dlerror();
    constexpr int kThreads = 8;
    constexpr int kEchoes = 25;
    std::vector<std::vector<std::string>> wrong(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            void* handle = lib.create();
            if (handle == nullptr) {
                wrong[t].push_back(std::string("no handle: ") + std::strerror(errno));
                return;
            }
            const std::string to = "127.0.0." + std::to_string(t + 1);
            for (int i = 0; i < kEchoes; ++i) {
                const std::string data = "thread " + std::to_string(t) + " echo " + std::to_string(i);
                const Echo e = echo(lib, handle, to, data);
                if (e.replies != 1 || e.status != ORV_ICMP_SUCCESS || e.from != to || e.data != data)
                    wrong[t].push_back(data + ": " + std::to_string(e.status) + " from " + e.from + " \"" + e.data + "\"");
            }
            lib.close(handle);
        });
    for (auto& t : threads)
        t.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_TRUE(wrong[t].empty()) << wrong[t].front();
}

// Where unprivileged echo sockets are refused, handles share one raw socket
// per network namespace instead of opening one each; a namespace of their
// own gets a socket of its own.
TEST(OrvIcmp, RawHandlesShareOneSocketPerNamespace)
{
    Library lib;
    ASSERT_TRUE(lib.ready()) << ::dlerror();
    std::vector<std::size_t> added;
    std::vector<std::string> failures;
    auto openMany = [&] {
        const std::size_t before = openFiles();
        std::vector<void*> handles;
        for (int i = 0; i < 20; ++i)
            handles.push_back(lib.create());
        added.push_back(openFiles() - before);
        for (void* h : handles) {
            if (h == nullptr) {
                failures.push_back(std::string("no handle: ") + std::strerror(errno));
                continue;
            }
            const Echo e = echo(lib, h, "127.0.0.1", "shared");
            if (e.status != ORV_ICMP_SUCCESS || e.data != "shared")
                failures.push_back("echo status " + std::to_string(e.status));
        }
        for (void* h : handles)
            lib.close(h);
    };
    // "1 0" admits no group: only raw sockets (root's CAP_NET_RAW) remain.
    const std::string why = inNewNamespace("1 0", [&] {
        openMany();
        std::thread other([&] { inNewNamespace("1 0", openMany); });
        other.join();
    });
    if (!why.empty())
        GTEST_SKIP() << why;
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0], 1u);
    EXPECT_EQ(added[1], 1u);
    EXPECT_TRUE(failures.empty()) << failures.front();
}

// A thread without CAP_NET_RAW still echoes where the namespace's group
// range admits its group (an unprivileged datagram socket; the kernel hands
// each socket only its own replies), and gets no handle where it does not.
TEST(OrvIcmp, DatagramSocketsServeWhereTheGroupRangeAdmits)
{
    Library lib;
    ASSERT_TRUE(lib.ready()) << ::dlerror();
    struct Case
    {
        const char* groups;
        bool handle;
    };
    const Case cases[] = {{"0 2147483647", true}, {"1 0", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.groups);
        bool rightsDropped = false;
        int createError = 0;
        std::vector<std::string> wrong;
        const std::string why = inNewNamespace(c.groups, [&] {
            const ScanNetwork::WithoutRawSockets noRaw;
            rightsDropped = noRaw.ok();
            if (!rightsDropped)
                return;
            std::vector<std::thread> threads;
            std::mutex lock;
            for (int t = 0; t < 4; ++t)
                threads.emplace_back([&, t] {
                    errno = 0;
                    void* handle = lib.create();
                    if (handle == nullptr) {
                        const int error = errno;
                        std::lock_guard<std::mutex> guard(lock);
                        createError = error;
                        return;
                    }
                    const std::string to = "127.0.0." + std::to_string(t + 1);
                    std::vector<std::string> mine;
                    for (int i = 0; i < 10; ++i) {
                        const std::string data = "dgram " + std::to_string(t) + "/" + std::to_string(i);
                        const Echo e = echo(lib, handle, to, data);
                        if (e.status != ORV_ICMP_SUCCESS || e.from != to || e.data != data)
                            mine.push_back(data + ": status " + std::to_string(e.status) + " from " + e.from);
                    }
                    lib.close(handle);
                    std::lock_guard<std::mutex> guard(lock);
                    wrong.insert(wrong.end(), mine.begin(), mine.end());
                });
            for (auto& t : threads)
                t.join();
        });
        if (!why.empty())
            GTEST_SKIP() << why;
        if (!rightsDropped)
            GTEST_SKIP() << "cannot drop CAP_NET_RAW";
        if (c.handle) {
            EXPECT_EQ(createError, 0) << std::strerror(createError);
            EXPECT_TRUE(wrong.empty()) << wrong.front();
        } else {
            EXPECT_TRUE(createError == EACCES || createError == EPERM) << createError;
        }
    }
}

// A request to a host that never answers ends as soon as another thread
// cancels its handle, whether it is the one polling the socket or one
// sleeping while another reads the raw socket they share; the other
// handle's request waits on. The cancelled handle then sends nothing until
// it is resumed, and echoes again after that.
TEST(OrvIcmp, CancelEndsTheWaitOfThatHandleOnly)
{
    Library lib;
    ASSERT_TRUE(lib.ready()) << ::dlerror();
    // Far longer than the bound on a cancelled request's end below.
    constexpr unsigned kTimeoutMs = 30000;
    constexpr auto kBound = std::chrono::seconds(10);
    struct Case
    {
        const char* name;
        const char* groups;  // "1 0": only the shared raw socket remains
        // The first request goes out first and so reads for both; which
        // one is cancelled first.
        int first;
    };
    const Case cases[] = {
        {"one raw socket, its reader cancelled first", "1 0", 0},
        {"one raw socket, the sleeping waiter cancelled first", "1 0", 1},
        {"a datagram socket per handle", "0 2147483647", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> wrong;
        std::string setup;
        const std::string why = inNewNamespace(c.groups, [&] {
            if (!ignoreEchoes(true)) {
                setup = "cannot set icmp_echo_ignore_all";
                return;
            }
            void* handles[2] = {lib.create(), lib.create()};
            if (handles[0] == nullptr || handles[1] == nullptr) {
                setup = std::string("no handle: ") + std::strerror(errno);
                for (void* h : handles)
                    if (h != nullptr)
                        lib.close(h);
                return;
            }
            const long before = icmpOutEchoes();
            std::future<Echo> requests[2];
            for (int i = 0; i < 2; ++i) {
                requests[i] = std::async(std::launch::async, [&, i] {
                    return echo(lib, handles[i], "127.0.0.1", "silence", kTimeoutMs);
                });
                if (!waitUntil([&] { return icmpOutEchoes() > before + i; }, kBound))
                    wrong.push_back("request " + std::to_string(i) + " was not sent");
            }
            const int order[2] = {c.first, 1 - c.first};
            for (int n = 0; n < 2; ++n) {
                const int i = order[n];
                EXPECT_EQ(lib.cancel(handles[i]), 1);
                if (requests[i].wait_for(kBound) != std::future_status::ready) {
                    wrong.push_back("request " + std::to_string(i) + " went on after its cancel");
                    continue;
                }
                const Echo e = requests[i].get();
                if (e.replies != 0 || e.status != ORV_ICMP_CANCELLED)
                    wrong.push_back("request " + std::to_string(i) + " ended with status " + std::to_string(e.status));
                if (n == 0 && requests[order[1]].wait_for(std::chrono::seconds(0)) == std::future_status::ready)
                    wrong.push_back("the other handle's request ended with this cancel");
            }

            // Still cancelled: the next request ends unsent.
            const long sent = icmpOutEchoes();
            const Echo unsent = echo(lib, handles[0], "127.0.0.1", "unsent", kTimeoutMs);
            EXPECT_EQ(unsent.status, static_cast<std::uint32_t>(ORV_ICMP_CANCELLED));
            EXPECT_EQ(icmpOutEchoes(), sent);

            // Resumed, it echoes again: the cancel is not left behind.
            ignoreEchoes(false);
            EXPECT_EQ(lib.resume(handles[0]), 1);
            const Echo answered = echo(lib, handles[0], "127.0.0.1", "answered", kTimeoutMs);
            EXPECT_EQ(answered.status, static_cast<std::uint32_t>(ORV_ICMP_SUCCESS));
            EXPECT_EQ(answered.data, "answered");
            // A request that missed its cancel ends at its time-out, before
            // its handle goes.
            for (auto& r : requests)
                if (r.valid())
                    r.wait();
            for (void* h : handles)
                lib.close(h);
        });
        if (!why.empty())
            GTEST_SKIP() << why;
        ASSERT_TRUE(setup.empty()) << setup;
        EXPECT_TRUE(wrong.empty()) << wrong.front();
    }
}
