#include "app/TerminationSignal.h"

#include "qt/QtApplication.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <csignal>

// A SIGTERM during a long load waited for the load: the load asks whether
// one is pending and ends early, and the request still reaches the window
// through the event loop afterwards.
TEST(TerminationSignal, ASignalIsPendingUntilTheEventLoopTakesIt)
{
    testApplication();
    TerminationSignal signal;
    ASSERT_TRUE(signal.installed());
    int requests = 0;
    QObject::connect(&signal, &TerminationSignal::terminationRequested, [&] { ++requests; });
    EXPECT_FALSE(TerminationSignal::pending());

    ASSERT_EQ(::raise(SIGTERM), 0);
    EXPECT_TRUE(TerminationSignal::pending());
    EXPECT_TRUE(TerminationSignal::pending()) << "asking leaves it for the event loop";

    QElapsedTimer clock;
    clock.start();
    while (requests == 0 && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(requests, 1);
    EXPECT_FALSE(TerminationSignal::pending());
}
