#include "forms/MainWindowChannel.h"

#include "TempDir.h"
#include "platform/WindowChannel.h"
#include "qt/QtApplication.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// How long a request waits for its answer: on a busy machine a sanitized
// run can take far longer than the service's own wait, and the tests mean
// the answer, not its speed.
constexpr int kAnswerWaitMs = 120000;

struct Channel : ::testing::Test
{
    Channel()
    {
        testApplication();
        ::chmod(runtime.path().c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    }
    ~Channel() override { ::unsetenv("XDG_RUNTIME_DIR"); }

    // Sends from another thread while this one runs the event loop, as a
    // second process would.
    bool send(const std::string& request)
    {
        auto answer = std::async(std::launch::async, [request] {
            return platform::sendWindowRequest(MainWindowChannel::kMainWindowClass, request, kAnswerWaitMs);
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                                    kAnswerWaitMs + 10000));
        return answer.get();
    }

    TempDir runtime;
};

TEST_F(Channel, OneProcessHoldsTheClaimAndAnswersCloseAndShow)
{
    MainWindowChannel first;
    ASSERT_EQ(first.claim(), MainWindowChannel::Claim::First);
    EXPECT_EQ(first.path().toStdString(), runtime.file("TFrmMainORV"));
    MainWindowChannel second;
    EXPECT_EQ(second.claim(), MainWindowChannel::Claim::Running);
    EXPECT_FALSE(second.listen());

    EXPECT_FALSE(send("close"));  // claimed but not listening yet
    ASSERT_TRUE(first.listen());
    QSignalSpy closes(&first, &MainWindowChannel::closeRequested);
    QSignalSpy shows(&first, &MainWindowChannel::showRequested);
    EXPECT_TRUE(send("close"));
    EXPECT_TRUE(send("show"));
    EXPECT_FALSE(send("reboot"));
    EXPECT_EQ(closes.count(), 1);
    EXPECT_EQ(shows.count(), 1);
}

TEST_F(Channel, TheClaimEndsWithItsHolder)
{
    {
        MainWindowChannel first;
        ASSERT_EQ(first.claim(), MainWindowChannel::Claim::First);
        ASSERT_TRUE(first.listen());
    }
    MainWindowChannel next;
    EXPECT_EQ(next.claim(), MainWindowChannel::Claim::First);
    EXPECT_FALSE(send("close"));  // the old socket went with its holder
}

TEST_F(Channel, ASocketLeftByADeadProcessIsReplaced)
{
    // A socket file nobody listens on, as a crash leaves it.
    const std::string path = runtime.file("TFrmMainORV");
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);

    MainWindowChannel channel;
    ASSERT_EQ(channel.claim(), MainWindowChannel::Claim::First);
    ASSERT_TRUE(channel.listen());
    QSignalSpy closes(&channel, &MainWindowChannel::closeRequested);
    EXPECT_TRUE(send("close"));
    EXPECT_EQ(closes.count(), 1);
}

} // namespace

// The service's close waited for a long load to end, since only the event
// loop read the socket. The load asks the channel, which takes what waits
// without the loop: a close is seen (and answered), a show is not a stop.
TEST_F(Channel, ACloseWaitingIsSeenWithoutTheEventLoop)
{
    MainWindowChannel channel;
    ASSERT_EQ(channel.claim(), MainWindowChannel::Claim::First);
    ASSERT_TRUE(channel.listen());
    QSignalSpy closes(&channel, &MainWindowChannel::closeRequested);
    QSignalSpy shows(&channel, &MainWindowChannel::showRequested);
    EXPECT_FALSE(channel.closeWaiting());

    for (const std::string request : {"show", "close"}) {
        SCOPED_TRACE(request);
        auto answer = std::async(std::launch::async, [request] {
            return platform::sendWindowRequest(MainWindowChannel::kMainWindowClass, request, kAnswerWaitMs);
        });
        // What a load does between its elements, never running the loop.
        bool seen = false;
        while (answer.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
            seen = channel.closeWaiting() || seen;
        EXPECT_TRUE(answer.get()) << "answered while the loop waits";
        EXPECT_EQ(seen, request == "close");
    }
    EXPECT_EQ(closes.count(), 1);
    EXPECT_EQ(shows.count(), 1);
}
