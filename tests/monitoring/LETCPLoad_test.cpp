// The engine's connection slots: checks past the limit wait in line and
// start in turn, a check without a descriptor waits instead of failing, and
// through the whole engine a check beyond the open-file limit ends green.
#include "monitoring/LETCPLoad.h"

#include "common/LCMaintainLog.h"

#include "support/EngineTest.h"
#include "ServerProcess.h"
#include "support/TestClock.h"
#include "support/TestReactor.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

// Records its grants; may end its check at once, as a check that fails
// before it connects does.
struct Check : LETCPLoad::Waiter
{
    LETCPLoad* load = nullptr;
    std::vector<int>* order = nullptr;
    int id = 0;
    bool endsAtOnce = false;
    int granted = 0;

    void slot_granted() override
    {
        ++granted;
        if (order != nullptr)
            order->push_back(id);
        if (endsAtOnce)
            load->release();
    }
};

std::vector<Check> checks(LETCPLoad& load, std::vector<int>& order, int count)
{
    std::vector<Check> made(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        made[static_cast<size_t>(i)].load = &load;
        made[static_cast<size_t>(i)].order = &order;
        made[static_cast<size_t>(i)].id = i;
    }
    return made;
}

} // namespace

TEST(LETCPLoadTest, SlotsGoInTurnToTheChecksInLine)
{
    LETCPLoad load(nullptr, 2);
    std::vector<int> order;
    std::vector<Check> c = checks(load, order, 4);
    EXPECT_TRUE(load.acquire(&c[0]));
    EXPECT_TRUE(load.acquire(&c[1]));
    EXPECT_FALSE(load.acquire(&c[2]));
    EXPECT_FALSE(load.acquire(&c[3]));
    EXPECT_EQ(load.in_flight(), 2u);
    EXPECT_EQ(load.waiting(), 2u);

    load.release();
    EXPECT_EQ(order, std::vector<int>({2}));
    // One that leaves the line is not granted later.
    load.cancel(&c[3]);
    load.release();
    load.release();
    EXPECT_EQ(order, std::vector<int>({2}));
    EXPECT_EQ(c[3].granted, 0);
    EXPECT_EQ(load.in_flight(), 0u);
    EXPECT_EQ(load.waiting(), 0u);
}

TEST(LETCPLoadTest, ChecksThatEndAtOnceHandTheirSlotOnInOrder)
{
    LETCPLoad load(nullptr, 1);
    std::vector<int> order;
    std::vector<Check> c = checks(load, order, 6);
    ASSERT_TRUE(load.acquire(&c[0]));
    for (int i = 1; i < 6; ++i) {
        c[static_cast<size_t>(i)].endsAtOnce = true;
        ASSERT_FALSE(load.acquire(&c[static_cast<size_t>(i)]));
    }
    load.release();
    EXPECT_EQ(order, std::vector<int>({1, 2, 3, 4, 5}));
    EXPECT_EQ(load.in_flight(), 0u);
    EXPECT_EQ(load.waiting(), 0u);
}

TEST(LETCPLoadTest, CheckWithoutDescriptorWaitsFirstInLineForOneToBeFreed)
{
    LETCPLoad load(nullptr, 4);
    std::vector<int> order;
    std::vector<Check> c = checks(load, order, 5);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(load.acquire(&c[static_cast<size_t>(i)]));
    load.starved(&c[2]);
    EXPECT_EQ(load.in_flight(), 2u);
    // No more start than what is in flight now, which the descriptors held.
    EXPECT_EQ(load.limit(), 2u);
    EXPECT_FALSE(load.acquire(&c[3]));
    load.release();
    EXPECT_EQ(order, std::vector<int>({2}));
    load.release();
    EXPECT_EQ(order, std::vector<int>({2, 3}));
}

TEST(LETCPLoadTest, WithNothingInFlightTheLineIsTriedAgainLater)
{
    TestReactor reactor;
    LETCPLoad load(reactor.reactor(), 4);
    std::vector<int> order;
    std::vector<Check> c = checks(load, order, 1);
    ASSERT_TRUE(load.acquire(&c[0]));
    load.starved(&c[0]);
    reactor.runOnce();
    EXPECT_EQ(c[0].granted, 0);
    EXPECT_EQ(load.reserved(), 0u) << "the process has its reserve";
    TestClock::advance(ACE_Time_Value(1));
    ASSERT_TRUE(reactor.runUntil([&] { return c[0].granted == 1; }));
    EXPECT_EQ(load.limit(), 4u);
    EXPECT_EQ(load.in_flight(), 1u);
    EXPECT_EQ(load.reserved(), LETCPLoad::kReserve) << "taken again before any check starts";
}

// Minute by minute: what began late, and how many checks stood in line.
// A minute with nothing more than a second late writes no line.
TEST(LETCPLoadTest, TheMaintainLogSaysOnceAMinuteHowFarBehindTheEngineIs)
{
    struct Minute
    {
        const char* name;
        std::vector<long> lateMsec;  // lateness of each check begun
        int inLine;                  // checks waiting for the one slot
        int lateChecks;              // expected in the line; 0: no line
        long worstMsec;
    };
    const Minute minutes[] = {
        {"behind", {1000, 2000, 5250, 300}, 3, 2, 5250},
        {"on time again", {0, 999, 1000}, 0, 0, 0},
        {"behind once more", {1500}, 1, 1, 1500},
    };
    TempDir dir;
    LCMaintainLog::instance()->open(dir.file("maintain.log"));
    TestReactor reactor;
    LETCPLoad load(reactor.reactor(), 1);
    std::vector<int> order;
    std::vector<Check> c = checks(load, order, 4);
    ASSERT_TRUE(load.acquire(&c[0]));

    std::size_t lines = 0;
    for (const Minute& m : minutes) {
        SCOPED_TRACE(m.name);
        for (int i = 1; i <= m.inLine; ++i)
            ASSERT_FALSE(load.acquire(&c[static_cast<size_t>(i)]));
        for (long msec : m.lateMsec)
            load.note_start(ACE_Time_Value(msec / 1000, (msec % 1000) * 1000));
        while (load.waiting() > 0)
            load.release();
        TestClock::advance(ACE_Time_Value(60));
        reactor.runOnce();

        const std::string log = dir.read("maintain.log");
        std::vector<std::string> said;
        for (std::size_t at = log.find("ENGINE behind"); at != std::string::npos; at = log.find("ENGINE behind", at + 1))
            said.push_back(log.substr(at, log.find('\n', at) - at));
        if (m.lateChecks == 0) {
            EXPECT_EQ(said.size(), lines) << log;
            continue;
        }
        ASSERT_EQ(said.size(), ++lines) << log;
        const std::string expected = "ENGINE behind: " + std::to_string(m.lateChecks) + " checks began more than " +
                                     std::to_string(LETCPLoad::kLateMsec) + " ms late in the last minute, the latest " +
                                     std::to_string(m.worstMsec) + " ms; up to " + std::to_string(m.inLine) +
                                     " checks waited for a connection or their host's turn (1 in flight at most)";
        EXPECT_EQ(said.back(), expected);
    }
    LCMaintainLog::instance()->close();
}

// A line counts each monitor once, however often its checks began late in
// its span (a slow start and then a stall, or ticks that came while the
// monitor's crowd still waited); it names the span it covers when a stall
// made that longer than a minute; and what waited counts the checks held
// at their hosts' places beside those in the load's own line.
TEST(LETCPLoadTest, ALineCountsEachMonitorOnceAndNamesItsSpan)
{
    struct Span
    {
        const char* name;
        std::vector<std::pair<long, long>> late;  // monitor id (-1: none), lateness in ms
        long stallSeconds;                        // how long the engine stood still before the minute
        std::size_t heldAtHosts;
        const char* expected;
    };
    const Span spans[] = {
        {"one monitor late three times, another once",
         {{7, 1500}, {7, 2500}, {8, 1200}, {7, 3000}},
         0,
         0,
         "ENGINE behind: 2 checks began more than 1000 ms late in the last minute, the latest 3000 ms; up to 0 "
         "checks waited for a connection or their host's turn (4 in flight at most)"},
        {"a slow start and then a stall of two and a half minutes",
         {{7, 1500}, {8, 1800}, {9, 150000}, {7, 150000}, {8, 149000}},
         150,
         37,
         "ENGINE behind: 3 checks began more than 1000 ms late in the last 152 s, the latest 150000 ms; up to 37 "
         "checks waited for a connection or their host's turn (4 in flight at most)"},
        {"checks of no monitor in particular count each",
         {{-1, 1500}, {-1, 1500}},
         0,
         0,
         "ENGINE behind: 2 checks began more than 1000 ms late in the last minute, the latest 1500 ms; up to 0 "
         "checks waited for a connection or their host's turn (4 in flight at most)"},
    };
    TempDir dir;
    LCMaintainLog::instance()->open(dir.file("maintain.log"));
    TestClock::Held held;
    TestReactor reactor;
    LETCPLoad load(reactor.reactor(), 4);
    std::size_t lines = 0;
    for (const Span& span : spans) {
        SCOPED_TRACE(span.name);
        for (const auto& [monitor, msec] : span.late)
            load.note_start(ACE_Time_Value(msec / 1000, (msec % 1000) * 1000), monitor);
        load.note_held(span.heldAtHosts);
        if (span.stallSeconds > 0) {
            // The minute falls due while the engine stands still: the line
            // waits for the catching up to end.
            TestClock::advance(ACE_Time_Value(span.stallSeconds));
            reactor.runOnce();
            TestClock::advance(ACE_Time_Value(0, LETCPLoad::kSpellGapMsec * 1000));
            reactor.runOnce();
        }
        TestClock::advance(ACE_Time_Value(60));
        reactor.runOnce();
        const std::string log = dir.read("maintain.log");
        std::vector<std::string> said;
        for (std::size_t at = log.find("ENGINE behind"); at != std::string::npos; at = log.find("ENGINE behind", at + 1))
            said.push_back(log.substr(at, log.find('\n', at) - at));
        ASSERT_EQ(said.size(), ++lines) << log;
        EXPECT_EQ(said.back(), span.expected);
    }
    LCMaintainLog::instance()->close();
}

namespace {

// Answers the first bytes of each connection with one line: a server in a
// process of its own, so that this process's descriptors are the engine's.
const char kServer[] = R"(
import asyncio, sys
async def serve(reader, writer):
    if await reader.read(100):
        writer.write(b'OK\r\n')
        await writer.drain()
    await reader.read(100)
    writer.close()
async def main():
    server = await asyncio.start_server(serve, '127.0.0.1', int(sys.argv[1]), backlog=256)
    async with server:
        await server.serve_forever()
asyncio.run(main())
)";

// Lowers the open-file soft limit for the test's span.
class FileLimit
{
public:
    explicit FileLimit(rlim_t soft)
    {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = soft;
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~FileLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }

private:
    rlimit saved_{};
};

int highestDescriptor()
{
    int highest = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        highest = std::max(highest, std::atoi(entry.path().filename().c_str()));
    return highest;
}

} // namespace

TEST(LETCPLoadTest, TheReserveGoesBackToTheProcessWhileDescriptorsAreShort)
{
    TestReactor reactor;
    LETCPLoad load(reactor.reactor(), 4);
    EXPECT_EQ(load.reserved(), LETCPLoad::kReserve);
    std::vector<int> order;
    std::vector<Check> c = checks(load, order, 1);
    ASSERT_TRUE(load.acquire(&c[0]));
    const int held = EngineTest::openFiles();
    load.starved(&c[0]);
    EXPECT_EQ(load.reserved(), 0u);
    EXPECT_EQ(EngineTest::openFiles(), held - static_cast<int>(LETCPLoad::kReserve));
    // Fewer free than the reserve: the retry takes none of them and starts
    // nothing. Nothing is asserted while descriptors are short, since a
    // failure report and the sanitizers' own checks need descriptors too:
    // what the retry did is kept and judged once they are back.
    std::size_t filled = 0;
    int grantedWhileShort = -1;
    std::size_t reservedWhileShort = 0;
    std::size_t waitingWhileShort = 0;
    bool twoLeftToProcess = false;
    {
        // The limit bounds descriptor numbers: the two numbers above the
        // highest one are free whatever holes lie below it, so filling
        // every free number and giving two back leaves exactly two.
        FileLimit limit(static_cast<rlim_t>(highestDescriptor() + 3));
        std::vector<int> taken;
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) != -1;)
            taken.push_back(fd);
        filled = taken.size();
        for (int i = 0; i < 2 && !taken.empty(); ++i) {
            ::close(taken.back());
            taken.pop_back();
        }
        TestClock::advance(ACE_Time_Value(1));
        reactor.runOnce();
        grantedWhileShort = c[0].granted;
        reservedWhileShort = load.reserved();
        waitingWhileShort = load.waiting();
        const int two = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        twoLeftToProcess = two != -1;
        if (two != -1)
            ::close(two);
        for (int fd : taken)
            ::close(fd);
    }
    ASSERT_GE(filled, 2u);
    EXPECT_EQ(grantedWhileShort, 0);
    EXPECT_EQ(reservedWhileShort, 0u);
    EXPECT_EQ(waitingWhileShort, 1u);
    EXPECT_TRUE(twoLeftToProcess) << "the two free ones are left to the process";
    TestClock::advance(ACE_Time_Value(1));
    ASSERT_TRUE(reactor.runUntil([&] { return c[0].granted == 1; }));
    EXPECT_EQ(load.reserved(), LETCPLoad::kReserve);
    EXPECT_EQ(load.limit(), 4u);
}

// Short of descriptors the checks in flight are cut to what is open; the
// engine's waits move the cap meanwhile but lift the cut only through the
// timed retry, once the reserve can be taken again: a wait lifting it would
// start a check that finds no descriptor, again and again.
TEST(LETCPLoadTest, WhileDescriptorsAreShortOnlyTheRetryLiftsTheCut)
{
    TestReactor reactor;
    LETCPLoad load(reactor.reactor(), 4);
    std::vector<int> order;
    std::vector<Check> c = checks(load, order, 6);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(load.acquire(&c[static_cast<size_t>(i)]));
    ASSERT_FALSE(load.acquire(&c[4]));
    load.starved(&c[3]);
    ASSERT_EQ(load.limit(), 3u);
    for (std::size_t ready : {std::size_t{0}, std::size_t{1}, std::size_t{512}}) {
        SCOPED_TRACE(ready);
        load.note_wait(ready, 512);
        EXPECT_EQ(load.limit(), 3u);
        EXPECT_EQ(c[3].granted, 0);
    }
    TestClock::advance(ACE_Time_Value(1));
    ASSERT_TRUE(reactor.runUntil([&] { return c[3].granted == 1; })) << "the retry never lifted the cut";
    EXPECT_EQ(load.limit(), 4u);
    EXPECT_EQ(order, std::vector<int>({3}));
    load.cancel(&c[4]);
}

// What the open-file limit leaves for checks: a quarter of it (at least 64
// descriptors) stays with the rest of the program, at the common limit of
// 1,024 as at any other, and never fewer than 8 checks nor more than the
// most in flight are allowed.
TEST(LETCPLoadTest, AQuarterOfTheDescriptorsStaysWithTheProgram)
{
    struct Case
    {
        rlim_t soft;
        std::size_t checks;
    };
    const Case cases[] = {{1024, 768}, {4096, 3072}, {256, 192}, {100, 36}, {60, 8}, {1u << 20, LETCPLoad::kMaxInFlight}};
    rlimit now{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &now), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.soft);
        if (now.rlim_max != RLIM_INFINITY && c.soft > now.rlim_max)
            continue;  // above what this process may set
        std::size_t got = 0;
        {
            FileLimit limit(c.soft);
            got = LETCPLoad::limit_for_descriptors();
        }
        EXPECT_EQ(got, c.checks);
    }
}

// Past the peak the checks in flight follow what the engine's waits find
// ready: many of them ready at once (the service answers faster than the
// engine takes the answers) bring the cap down, never below its least; few
// ready (the checks wait for their peers) let it rise again, never above
// what the descriptors allow. Nothing moves while no check waits.
TEST(LETCPLoadTest, ChecksInFlightFollowWhatTheWaitsFindReady)
{
    constexpr std::size_t kMost = 512;  // what one wait takes
    LETCPLoad load(nullptr, 1000);
    std::vector<int> order;
    std::vector<Check> c = checks(load, order, 1010);
    for (Check& check : c)
        load.acquire(&check);
    ASSERT_EQ(load.in_flight(), 1000u);
    ASSERT_EQ(load.waiting(), 10u);

    struct Wait
    {
        const char* name;
        std::size_t ready;
        int direction;  // -1 down, 0 unchanged, 1 up
    };
    const Wait waits[] = {
        {"a full wait", kMost, -1},
        {"half of those in flight ready", 500, -1},
        {"between a quarter and a half", 300, 0},
        {"a quarter or fewer", 200, 1},
        {"none ready", 0, 1},
    };
    for (const Wait& w : waits) {
        SCOPED_TRACE(w.name);
        LETCPLoad lowered(nullptr, 1000);
        std::vector<int> unused;
        std::vector<Check> held = checks(lowered, unused, 1001);
        for (Check& check : held)
            lowered.acquire(&check);
        lowered.note_wait(kMost, kMost);  // room to rise
        const std::size_t before = lowered.cap();
        lowered.note_wait(w.ready, kMost);
        const std::size_t after = lowered.cap();
        EXPECT_EQ(after > before ? 1 : after < before ? -1 : 0, w.direction) << before << " -> " << after;
        EXPECT_EQ(lowered.limit(), after);
        for (Check& check : held)  // out of line before they go
            lowered.cancel(&check);
    }

    // Down to the least, and no slot is granted above the cap.
    for (int i = 0; i < 200; ++i)
        load.note_wait(kMost, kMost);
    EXPECT_EQ(load.cap(), LETCPLoad::kLeastCap);
    EXPECT_EQ(load.limit(), LETCPLoad::kLeastCap);
    load.release();
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(load.in_flight(), 999u);
    // Up to the descriptors' limit, the slot under it to the first in line.
    for (int i = 0; i < 200; ++i)
        load.note_wait(0, kMost);
    EXPECT_EQ(load.cap(), 1000u);
    EXPECT_EQ(order, std::vector<int>({1000}));
    // With nobody in line the waits change nothing.
    for (int i = 0; i < 9; ++i)
        load.release();
    ASSERT_EQ(load.waiting(), 0u);
    load.note_wait(kMost, kMost);
    EXPECT_EQ(load.cap(), 1000u);
}

// The engine's poller tells the load of each wait: a load lowered past the
// peak rises again when the engine's wait finds nothing ready.
TEST(LETCPLoadTest, TheEnginesWaitsReachTheLoad)
{
    TestReactor reactor;
    LETCPLoad load(reactor.reactor(), 1000);
    std::vector<int> order;
    std::vector<Check> c = checks(load, order, 1001);
    for (Check& check : c)
        load.acquire(&check);
    load.note_wait(512, 512);
    const std::size_t lowered = load.cap();
    ASSERT_LT(lowered, 1000u);
    reactor.runOnce();
    EXPECT_GT(load.cap(), lowered);
    load.cancel(&c.back());
}

class LETCPLoadEngineTest : public EngineTest
{
};

TEST_F(LETCPLoadEngineTest, CheckBeyondTheDescriptorLimitWaitsInsteadOfEndingBlack)
{
    TempDir dir;
    const std::uint16_t port = ServerProcess::freePort();
    ServerProcess server({ServerProcess::python(), "-c", kServer, std::to_string(port)}, {port}, dir.path() + "/server.log");
    ASSERT_TRUE(server.ready()) << server.log();

    constexpr int kChecks = 24;
    std::vector<LNMonitor*> added;
    for (int i = 0; i < kChecks; ++i)
        added.push_back(tcpMonitor(port));
    {
        // Room for a few sockets only: the others must wait for them.
        FileLimit limit(static_cast<rlim_t>(openFiles() + 3));
        for (LNMonitor* m : added)
            proxy->add_handler(m, true);
        for (LNMonitor* m : added)
            ASSERT_TRUE(waitForChecks(m, 1)) << "monitor " << m->id();
    }
    for (LNMonitor* m : added) {
        SCOPED_TRACE(m->id());
        EXPECT_EQ(m->color(), ColorGreen);
        EXPECT_EQ(m->statusText(), "Success.");
    }
}
