#include "views/DesktopNotifier.h"

#include "DbusMock.h"
#include "PrivateBus.h"
#include "TempDir.h"
#include "actions/LNAAlertPopup.h"
#include "logs/LCActionLog.h"
#include "model/LNMonitor.h"
#include "project/LNActionFactory.h"
#include "qt/QtApplication.h"
#include "views/AlertPresenter.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QTest>

#include <fstream>
#include <sstream>

namespace {

// Only a limit for a daemon that never answers: each wait ends as soon as
// the answer is in, and a loaded machine may take its time to start Python.
constexpr int kAnswerMs = 30000;

// The notification daemon of python3-dbusmock on a private bus; what it was
// asked lands in its log, one call a line.
struct Notifications
{
    Notifications()
        : mock(bus.address(), "org.freedesktop.Notifications",
               {"--template", "notification_daemon", "-l", dir.file("calls.log")})
    {
    }
    ~Notifications() { QDBusConnection::disconnectFromBus("orv-test"); }

    QDBusConnection connect() { return QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "orv-test"); }
    // The Notify calls, each without its time stamp.
    std::vector<std::string> calls() const
    {
        std::vector<std::string> out;
        std::ifstream in(dir.file("calls.log"));
        for (std::string line; std::getline(in, line);)
            if (const auto at = line.find(" Notify "); at != std::string::npos)
                out.push_back(line.substr(at + 1));
        return out;
    }

    TempDir dir;
    PrivateBus bus;
    DbusMock mock;
};

TEST(DesktopNotifier, SendsNotifyWithTheTimeAndReplacesItsLastNotification)
{
    testApplication();
    Notifications n;
    ASSERT_TRUE(n.mock.ready()) << n.mock.why();
    DesktopNotifier notifier(n.connect());
    ASSERT_TRUE(notifier.notify("Orvanta", "web01 down", 3000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifier.lastId() != 0; }, kAnswerMs));
    ASSERT_TRUE(notifier.notify("Orvanta", "web01 up", 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return n.calls().size() == 2; }, kAnswerMs));
    const std::string first = std::to_string(notifier.lastId());
    EXPECT_EQ(n.calls(), (std::vector<std::string>{"Notify \"Orvanta\" 0 \"\" \"Orvanta\" \"web01 down\" [] {} 3000",
                                                    "Notify \"Orvanta\" " + first + " \"\" \"Orvanta\" \"web01 up\" [] {} -1"}));
}

TEST(DesktopNotifier, WithoutANotificationServiceItRefuses)
{
    testApplication();
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty());
    QDBusConnection c = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "orv-empty");
    DesktopNotifier notifier(c);
    EXPECT_FALSE(notifier.notify("Orvanta", "x", 1000));
    QDBusConnection::disconnectFromBus("orv-empty");
}

TEST(DesktopNotifier, ABalloonActionWithoutATrayReachesTheDesktop)
{
    testApplication();
    Notifications n;
    ASSERT_TRUE(n.mock.ready()) << n.mock.why();
    DesktopNotifier notifier(n.connect());
    AlertPresenter alerts([](const QString&, const QString&, int, int) { return false; }, &notifier);
    LNUserAlerts::install(&alerts);
    LNMonitor monitor(3, nullptr, "web01", MonitorHttp, 60);
    const std::pair<const char*, const char*> cases[] = {{"3", "3000"}, {"0", "-1"}};
    std::size_t sent = 0;
    for (const auto& [timeout, expire] : cases) {
        LNAction* a = LNActionFactory::create(ActionAlertPopup, &monitor);
        a->setName(std::string("desktop balloon ") + timeout);
        a->setParam("message", "%MONITOR_NAME% down");
        a->setParam("timeout", timeout);
        monitor.addAction(a);
        a->fire();
        // The run waits for the GUI thread's step; let it run.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !a->running(); }, kAnswerMs));
        a->wait();
        EXPECT_FALSE(a->isError()) << a->result();
        // The call is on its way when the run ends; the daemon's log and its
        // answer tell that it arrived (the id the second one replaces).
        ++sent;
        ASSERT_TRUE(QTest::qWaitFor([&] { return n.calls().size() == sent && notifier.lastId() != 0; }, kAnswerMs))
            << n.calls().size() << " of " << sent << " calls arrived";
    }
    LNUserAlerts::install(nullptr);
    const auto calls = n.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], "Notify \"Orvanta\" 0 \"\" \"Orvanta\" \"web01 down\" [] {} 3000");
    EXPECT_EQ(calls[1].substr(calls[1].size() - 3), " -1");
    EXPECT_NE(calls[1].find("\"Orvanta\" \"web01 down\""), std::string::npos);
}

} // namespace
