// The engine's timer heap: timers fire in the order of their due times, and
// those due together in the order they were scheduled, whatever mix of
// scheduling, cancelling and firing came before; a cancelled or fired id is
// never cancelled again (nor someone else's timer under it); a handler's
// references and its handle_close are given back once per way a timer can
// end (fired, cancelled by id or by handler, the queue closed). The queue's
// clock is the test's own.
#include "monitoring/LETimerHeap.h"

#include <gtest/gtest.h>

#include <ace/Event_Handler.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

std::int64_t timerHeapNowUsec = 0;

ACE_Time_Value timerHeapClock()
{
    return ACE_Time_Value(static_cast<time_t>(timerHeapNowUsec / 1000000),
                          static_cast<suseconds_t>(timerHeapNowUsec % 1000000));
}

ACE_Time_Value timerHeapUsec(std::int64_t usec)
{
    return ACE_Time_Value(static_cast<time_t>(usec / 1000000), static_cast<suseconds_t>(usec % 1000000));
}

// Records each firing as the act it was given (the test's own number).
class FiringLog : public ACE_Event_Handler
{
public:
    int handle_timeout(const ACE_Time_Value&, const void* act) override
    {
        fired.push_back(reinterpret_cast<std::intptr_t>(act));
        if (onFire)
            onFire(reinterpret_cast<std::intptr_t>(act));
        return 0;
    }
    int handle_close(ACE_HANDLE, ACE_Reactor_Mask) override
    {
        ++closes;
        return 0;
    }
    std::vector<std::intptr_t> fired;
    std::function<void(std::intptr_t)> onFire;
    int closes = 0;
};

// Reference-counted, as the engine's streams are: each armed timer holds
// a reference.
class CountedHandler : public FiringLog
{
public:
    CountedHandler() { reference_counting_policy().value(Reference_Counting_Policy::ENABLED); }
    long references()
    {
        const long count = static_cast<long>(add_reference());
        remove_reference();
        return count - 2;  // less the owner's and this call's own
    }
};

const void* timerHeapAct(std::intptr_t n)
{
    return reinterpret_cast<const void*>(n);
}

} // namespace

class TimerHeapTest : public ::testing::Test
{
protected:
    void SetUp() override { timerHeapNowUsec = 1000000000; }

    long schedule(ACE_Event_Handler* handler, std::intptr_t act, std::int64_t delayUsec,
                  std::int64_t intervalUsec = 0)
    {
        return heap.schedule(handler, timerHeapAct(act), timerHeapClock() + timerHeapUsec(delayUsec),
                             timerHeapUsec(intervalUsec));
    }
    // Moves the clock to `usec` from now and fires what is due.
    int runFor(std::int64_t usec)
    {
        timerHeapNowUsec += usec;
        return heap.expire(timerHeapClock());
    }

    LETimerHeap heap{ACE_FPointer_Time_Policy(&timerHeapClock), 4};
};

// Random schedules (many due at the same microsecond), cancellations and
// expiries, read against a plain ordered set of what is armed. Started
// with room for four, so the heap grows on the way.
TEST_F(TimerHeapTest, TimersFireInDueOrderAndScheduleOrderWhateverCameBefore)
{
    for (const unsigned seed : {1u, 7u, 2026u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        FiringLog log;
        // Armed timers: (due, schedule number) -> (id, act).
        std::map<std::pair<std::int64_t, int>, std::pair<long, std::intptr_t>> armed;
        std::map<long, std::pair<std::int64_t, int>> byId;
        std::set<long> gone;  // fired or cancelled
        std::vector<std::intptr_t> expected;
        int scheduled = 0;
        std::intptr_t nextAct = 1;
        for (int step = 0; step < 20000; ++step) {
            const unsigned what = random() % 10;
            if (what < 5) {
                // Due in 0 to 9 ms in whole milliseconds: plenty of ties.
                const std::int64_t delay = static_cast<std::int64_t>(random() % 10) * 1000;
                const long id = schedule(&log, nextAct, delay);
                ASSERT_GE(id, 1);
                ASSERT_EQ(byId.count(id), 0u) << "an armed timer's id was handed out again";
                const auto key = std::make_pair(timerHeapNowUsec + delay, scheduled++);
                armed[key] = {id, nextAct++};
                byId[id] = key;
                gone.erase(id);
            } else if (what < 8 && !byId.empty()) {
                auto it = byId.begin();
                std::advance(it, static_cast<long>(random() % byId.size()));
                const long id = it->first;
                const void* act = nullptr;
                ASSERT_EQ(heap.cancel(id, &act), 1);
                EXPECT_EQ(act, timerHeapAct(armed[it->second].second));
                armed.erase(it->second);
                byId.erase(it);
                gone.insert(id);
            } else if (what == 8 && !gone.empty()) {
                // An id whose timer has ended and was not handed out again.
                EXPECT_EQ(heap.cancel(*gone.begin()), 0);
            } else {
                timerHeapNowUsec += static_cast<std::int64_t>(random() % 3000);
                while (!armed.empty() && armed.begin()->first.first <= timerHeapNowUsec) {
                    expected.push_back(armed.begin()->second.second);
                    gone.insert(armed.begin()->second.first);
                    byId.erase(armed.begin()->second.first);
                    armed.erase(armed.begin());
                }
                heap.expire(timerHeapClock());
                ASSERT_EQ(log.fired, expected);
            }
            ASSERT_EQ(heap.size(), armed.size());
            if (!armed.empty()) {
                ASSERT_EQ(heap.earliest_time(), timerHeapUsec(armed.begin()->first.first));
            }
        }
        heap.close();
        EXPECT_TRUE(heap.is_empty());
    }
}

// What a timer holds of its handler is given back however the timer ends.
TEST_F(TimerHeapTest, EachWayATimerEndsGivesItsReferenceBack)
{
    auto* handler = new CountedHandler;
    FiringLog other;
    const long firing = schedule(handler, 1, 1000);
    const long cancelled = schedule(handler, 2, 5000);
    schedule(handler, 3, 5000);
    schedule(&other, 4, 2000);
    schedule(handler, 5, 9000);
    EXPECT_EQ(handler->references(), 4);

    EXPECT_EQ(runFor(1000), 1);
    EXPECT_EQ(handler->fired, std::vector<std::intptr_t>{1});
    EXPECT_EQ(handler->references(), 3);
    EXPECT_EQ(heap.cancel(firing), 0) << "a fired timer's id was cancelled again";

    EXPECT_EQ(heap.cancel(cancelled, nullptr, 1), 1);
    EXPECT_EQ(handler->references(), 2);
    EXPECT_EQ(handler->closes, 0) << "handle_close despite dont_call";

    // By handler: the handler's own timers go, with one handle_close, and
    // the other handler's timer stays and still fires.
    EXPECT_EQ(heap.cancel(static_cast<ACE_Event_Handler*>(handler), 0), 2);
    EXPECT_EQ(handler->references(), 0);
    EXPECT_EQ(handler->closes, 1);
    EXPECT_EQ(heap.size(), 1u);
    EXPECT_EQ(runFor(10000), 1);
    EXPECT_EQ(other.fired, std::vector<std::intptr_t>{4});
    EXPECT_EQ(handler->fired, std::vector<std::intptr_t>{1});

    // Closed with timers armed: each is given back.
    schedule(handler, 6, 1000);
    schedule(handler, 7, 1000, 1000);
    EXPECT_EQ(handler->references(), 2);
    heap.close();
    EXPECT_EQ(handler->references(), 0);
    EXPECT_TRUE(heap.is_empty());
    handler->remove_reference();
}

// Many timers armed one after another: the heap grows its tables by
// doubling, a few times in all, not at every timer it takes.
TEST_F(TimerHeapTest, ManyTimersGrowTheHeapAFewTimesOnly)
{
    FiringLog handler;
    std::size_t grown = 0;
    std::size_t room = heap.room();
    EXPECT_GE(room, 4u);
    const int count = 20000;
    for (int i = 0; i < count; ++i) {
        ASSERT_NE(schedule(&handler, i, 1000 + i), -1);
        if (heap.room() != room) {
            EXPECT_GT(heap.room(), room);
            room = heap.room();
            ++grown;
        }
    }
    EXPECT_GE(room, static_cast<std::size_t>(count));
    EXPECT_GE(grown, 1u);
    EXPECT_LE(grown, 16u) << "the tables grew " << grown << " times for " << count << " timers";
    EXPECT_EQ(heap.size(), static_cast<std::size_t>(count));
    heap.close();
}

// A repeating timer keeps its id and its period, skips what it missed while
// nobody dispatched, and follows a new interval; the engine's handlers arm
// their next tick inside the upcall, where the fired id may come back.
TEST_F(TimerHeapTest, RepeatingTimersAndTimersArmedInTheirOwnUpcall)
{
    FiringLog repeating;
    const long id = schedule(&repeating, 1, 0, 5000);
    EXPECT_EQ(runFor(0), 1);
    EXPECT_EQ(runFor(4999), 0);
    EXPECT_EQ(runFor(1), 1);
    EXPECT_EQ(runFor(23000), 1) << "missed periods are skipped, not fired in a row";
    EXPECT_EQ(heap.earliest_time(), timerHeapClock() + timerHeapUsec(2000));
    EXPECT_EQ(heap.reset_interval(id, timerHeapUsec(100000)), 0);
    EXPECT_EQ(runFor(2000), 1);
    EXPECT_EQ(runFor(99999), 0);
    EXPECT_EQ(runFor(1), 1);
    EXPECT_EQ(heap.cancel(id), 1);
    EXPECT_EQ(heap.reset_interval(id, timerHeapUsec(1000)), -1);

    FiringLog ticking;
    long armed = schedule(&ticking, 1, 1000);
    ticking.onFire = [&](std::intptr_t n) {
        if (n < 4)
            armed = schedule(&ticking, n + 1, 1000);
    };
    for (int i = 0; i < 5; ++i)
        runFor(1000);
    EXPECT_EQ(ticking.fired, (std::vector<std::intptr_t>{1, 2, 3, 4}));
    EXPECT_EQ(heap.cancel(armed), 0);
    EXPECT_TRUE(heap.is_empty());
    EXPECT_EQ(heap.earliest_time(), ACE_Time_Value::max_time);
}
