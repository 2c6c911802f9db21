#include "views/EngineMessageSink.h"

#include "views/EngineMessageBatch.h"
#include "common/LCError.h"
#include "qt/QtApplication.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>

#include <algorithm>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Keeps a copy of every engine message it receives, in order, and counts
// the deliveries that brought them.
class Receiver : public QObject
{
public:
    bool event(QEvent* e) override
    {
        if (e->type() != EngineMessageBatchEvent::eventType())
            return QObject::event(e);
        ++deliveries;
        EngineMessageBatch& batch = static_cast<EngineMessageBatchEvent*>(e)->batch();
        // Caught here as the application object catches what a window's
        // handler throws.
        try {
            batch.deliver([&](const std::vector<LEMessage>& slice) {
                largestDelivery = std::max(largestDelivery, slice.size());
                for (const LEMessage& m : slice) {
                    types.push_back(m.message);
                    messages.push_back(m);
                    generations.push_back(batch.generation());
                    if (during)
                        during(m);
                }
            });
        } catch (const std::exception&) {
            ++thrown;
        }
        return true;
    }
    std::vector<int> types;
    std::vector<LEMessage> messages;
    std::vector<int> generations;
    int deliveries = 0;
    std::size_t largestDelivery = 0;
    int thrown = 0;
    std::function<void(const LEMessage&)> during;
};

// Looks at each delivery before the receiver takes it, as an event filter.
class Peeker : public QObject
{
public:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == EngineMessageBatchEvent::eventType())
            for (const LEMessage& m : static_cast<EngineMessageBatchEvent*>(e)->batch().slice())
                seen.push_back(m.elementId);
        return false;
    }
    std::vector<int> seen;
};

constexpr std::size_t kSliceSize = 8;

LEMessage refresh(int id)
{
    LEMessage m;
    m.message = LEMessageSink::WM_MONITOR_REFRESH;
    m.text = "HNDL: probe_begin..";
    m.elementId = m.monitorId = id;
    return m;
}

TEST(EngineMessageSink, PostsFromAnotherThreadAsEventsNumberedByMessage)
{
    testApplication();
    Receiver receiver;
    EngineMessageSink sink(&receiver, 7);
    std::thread engine([&] {
        LEMessage result;
        result.message = LEMessageSink::WM_MONITOR_RESULT;
        result.text = "gray";
        result.elementId = 12;
        result.monitorId = 12;
        result.color = 2;
        result.runState = 1;
        sink.post(result);
        sink.post(LEMessageSink::WM_MONITOR_REFRESH, "HNDL: probe_begin..", 12);
        sink.post(LEMessageSink::WM_ENGINE_NOTICE, "SCHD: started", 0);
        sink.post(1345, "not an engine message", 0);  // not ours to carry
    });
    engine.join();
    EXPECT_TRUE(receiver.types.empty());  // posted, not sent: nothing before the loop runs
    QCoreApplication::processEvents();

    ASSERT_EQ(receiver.types, (std::vector<int>{1028, 1027, 1025}));
    EXPECT_EQ(receiver.deliveries, 1) << "one event carries what gathered";
    const LEMessage& r = receiver.messages[0];
    EXPECT_STREQ(r.text, "gray");
    EXPECT_EQ(r.elementId, 12);
    EXPECT_EQ(r.color, 2);
    EXPECT_EQ(r.runState, 1);
    EXPECT_EQ(receiver.messages[1].elementId, 12);
    EXPECT_EQ(receiver.generations, (std::vector<int>{7, 7, 7}));
}

// Several threads post at once while the window takes them: every message
// arrives once, each thread's in its own order, and no delivery is larger
// than a slice, so the window paints between slices.
TEST(EngineMessageSink, EveryMessageArrivesOnceInOrderInSlices)
{
    testApplication();
    Receiver receiver;
    EngineMessageSink sink(&receiver, 1);
    constexpr int kThreads = 4;
    constexpr int kEach = 5000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&sink, t] {
            for (int i = 0; i < kEach; ++i)
                sink.post(refresh(t * kEach + i + 1));
        });
    const auto all = static_cast<std::size_t>(kThreads * kEach);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (receiver.messages.size() < all && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents();
        std::this_thread::yield();
    }
    for (std::thread& t : threads)
        t.join();
    QCoreApplication::processEvents();

    ASSERT_EQ(receiver.messages.size(), all);
    std::vector<int> lastOf(kThreads, 0);
    for (const LEMessage& m : receiver.messages) {
        const int thread = (m.elementId - 1) / kEach;
        ASSERT_GT(m.elementId, lastOf[static_cast<std::size_t>(thread)]) << "out of order or twice";
        lastOf[static_cast<std::size_t>(thread)] = m.elementId;
    }
    EXPECT_LE(receiver.largestDelivery, EngineMessageBatch::kSlice);
    EXPECT_GE(receiver.deliveries, static_cast<int>(all / EngineMessageBatch::kSlice));
}

// A message posted while the window handles a slice (a check ending as the
// window works) comes in a later delivery, after the slice's own.
TEST(EngineMessageSink, AMessagePostedDuringADeliveryComesAfterIt)
{
    testApplication();
    Receiver receiver;
    EngineMessageSink sink(&receiver, 3);
    bool once = false;
    receiver.during = [&](const LEMessage&) {
        if (!once) {
            once = true;
            std::thread([&] { sink.post(refresh(99)); }).join();
        }
    };
    sink.post(refresh(1));
    sink.post(refresh(2));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    ASSERT_EQ(receiver.messages.size(), 3u);
    EXPECT_EQ(receiver.messages[0].elementId, 1);
    EXPECT_EQ(receiver.messages[1].elementId, 2);
    EXPECT_EQ(receiver.messages[2].elementId, 99);
    EXPECT_EQ(receiver.deliveries, 2);
}

// A handler that throws while it takes a slice ends that delivery only: the
// rest of a long burst and every later message still come, each in a
// delivery of its own.
TEST(EngineMessageSink, AThrowingHandlerStopsNoLaterDelivery)
{
    testApplication();
    struct Case
    {
        const char* name;
        std::size_t burst;  // messages before the throw
        std::size_t expected;  // messages received in the end
    };
    const Case cases[] = {
        // the throw on the only slice's first message: the rest of the
        // slice is lost, the next message comes
        {"one slice", 3, 2},
        // the throw in the first of two slices: the second follows
        {"two slices", EngineMessageBatch::kSlice + 5, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Receiver receiver;
        EngineMessageSink sink(&receiver, 2);
        for (std::size_t i = 1; i <= c.burst; ++i)
            sink.post(refresh(static_cast<int>(i)));
        bool threw = false;
        receiver.during = [&](const LEMessage&) {
            if (!threw) {
                threw = true;
                throw std::runtime_error("the window failed");
            }
        };
        QCoreApplication::processEvents();
        ASSERT_EQ(receiver.thrown, 1);
        sink.post(refresh(100000));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();

        ASSERT_EQ(receiver.messages.size(), c.expected);
        EXPECT_EQ(receiver.messages.back().elementId, 100000);
        EXPECT_EQ(receiver.thrown, 1);
    }
}

// Each message of a slice is handled on its own: whatever one message's
// handling throws, the messages after it in the slice are handled all the
// same, and the count of failures says how many were passed over.
TEST(EngineMessageSink, EachMessageOfASliceIsHandledOnItsOwn)
{
    struct Case
    {
        const char* name;
        std::vector<std::size_t> failing;  // indexes whose handling throws
        std::function<void()> fault;
    };
    const Case cases[] = {
        {"none", {}, [] {}},
        {"the first, an LCError", {0}, [] { throw LCError("no row"); }},
        {"two in the middle, std::exceptions", {3, 4}, [] { throw std::runtime_error("the window failed"); }},
        {"the last, something else", {kSliceSize - 1}, [] { throw 42; }},
    };
    std::vector<LEMessage> slice;
    for (std::size_t i = 0; i < kSliceSize; ++i)
        slice.push_back(refresh(static_cast<int>(i + 1)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> handled;
        const std::size_t failed = EngineMessageBatch::handleEach(slice, [&](std::size_t i) {
            if (std::find(c.failing.begin(), c.failing.end(), i) != c.failing.end())
                c.fault();
            handled.push_back(slice[i].elementId);
        });
        EXPECT_EQ(failed, c.failing.size());
        std::vector<int> expected;
        for (std::size_t i = 0; i < kSliceSize; ++i)
            if (std::find(c.failing.begin(), c.failing.end(), i) == c.failing.end())
                expected.push_back(slice[i].elementId);
        EXPECT_EQ(handled, expected);
    }
}

// Once a delivery has taken every message, nothing more is posted until the
// next message comes: an idle engine costs the window's thread nothing.
TEST(EngineMessageSink, AnIdleBatchPostsNoDelivery)
{
    testApplication();
    Receiver receiver;
    EngineMessageSink sink(&receiver, 2);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        sink.post(refresh(round));
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(receiver.deliveries, round);
        EXPECT_EQ(receiver.messages.size(), static_cast<std::size_t>(round));
    }
}

// A filter looking at a delivery first sees exactly what the receiver then
// gets, even when more messages come between the look and the delivery.
TEST(EngineMessageSink, AFilterSeesTheSliceTheReceiverGets)
{
    testApplication();
    Receiver receiver;
    Peeker peeker;
    receiver.installEventFilter(&peeker);
    EngineMessageSink sink(&receiver, 5);
    const auto all = EngineMessageBatch::kSlice + 10;
    for (std::size_t i = 1; i <= all; ++i)
        sink.post(refresh(static_cast<int>(i)));
    bool late = false;
    receiver.during = [&](const LEMessage&) {
        if (!late) {
            late = true;
            sink.post(refresh(100000));
        }
    };
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    ASSERT_EQ(receiver.messages.size(), all + 1);
    std::vector<int> got;
    for (const LEMessage& m : receiver.messages)
        got.push_back(m.elementId);
    EXPECT_EQ(peeker.seen, got);
    EXPECT_EQ(got.back(), 100000);
}

} // namespace

// Paced (a window nobody sees): after a delivery, what comes gathers and
// wakes the window no sooner than the pace allows; every message still
// comes once, in order, and a pace set back to 0 (the window shown) hands
// over what gathered at once.
TEST(EngineMessageSink, APacedSinkGathersBetweenDeliveriesAndLosesNothing)
{
    testApplication();
    Receiver receiver;
    EngineMessageSink sink(&receiver, 4);
    sink.setPace(std::chrono::hours(1));
    sink.post(refresh(1));
    QCoreApplication::processEvents();
    ASSERT_EQ(receiver.deliveries, 1) << "the first message after a quiet spell comes at once";
    std::thread engine([&] {
        for (int id = 2; id <= 50; ++id)
            sink.post(refresh(id));
    });
    engine.join();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(receiver.deliveries, 1) << "the pace has not run out";
    EXPECT_EQ(receiver.messages.size(), 1u);

    sink.setPace(std::chrono::milliseconds(0));
    QCoreApplication::processEvents();
    ASSERT_EQ(receiver.messages.size(), 50u);
    EXPECT_EQ(receiver.deliveries, 2) << "what gathered comes in one delivery";
    for (std::size_t i = 0; i < receiver.messages.size(); ++i)
        EXPECT_EQ(receiver.messages[i].elementId, static_cast<int>(i + 1));
    // Unpaced again: the next message comes at once.
    sink.post(refresh(51));
    QCoreApplication::processEvents();
    EXPECT_EQ(receiver.deliveries, 3);

    // A short pace: the gathered messages come when it runs out, without
    // anything else asking for them.
    sink.setPace(std::chrono::milliseconds(20));
    sink.post(refresh(52));
    QCoreApplication::processEvents();
    ASSERT_EQ(receiver.deliveries, 4);
    sink.post(refresh(53));
    sink.post(refresh(54));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (receiver.messages.size() < 54 && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(receiver.messages.size(), 54u);
    EXPECT_EQ(receiver.deliveries, 5);
    EXPECT_EQ(receiver.messages.back().elementId, 54);
}
