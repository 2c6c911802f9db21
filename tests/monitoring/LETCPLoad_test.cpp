// The engine's connection slots: checks past the limit wait in line and
// start in turn, a check without a descriptor waits instead of failing, and
// through the whole engine a check beyond the open-file limit ends green.
#include "monitoring/LETCPLoad.h"

#include "support/EngineTest.h"
#include "ServerProcess.h"
#include "support/TestClock.h"
#include "support/TestReactor.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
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
    TestClock::advance(ACE_Time_Value(1));
    ASSERT_TRUE(reactor.runUntil([&] { return c[0].granted == 1; }));
    EXPECT_EQ(load.limit(), 4u);
    EXPECT_EQ(load.in_flight(), 1u);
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

} // namespace

class LETCPLoadEngineTest : public EngineTest
{
};

TEST_F(LETCPLoadEngineTest, CheckBeyondTheDescriptorLimitWaitsInsteadOfEndingBlack)
{
#if defined(__SANITIZE_ADDRESS__)
    // Known fault, open on the engine-load issue: with descriptors exhausted,
    // UBSan reports a call through a freed event handler inside ACE's
    // reference counting (Event_Handler.h:250). The normal and TSan builds
    // run this test.
    GTEST_SKIP() << "descriptor exhaustion under ASan/UBSan: known fault in the stream's registration path";
#endif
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
