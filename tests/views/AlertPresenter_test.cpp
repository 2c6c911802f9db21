#include "views/AlertPresenter.h"

#include "qt/QtApplication.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QThread>

#include <future>
#include <vector>

namespace {

QMessageBox* visibleBox()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            return box;
    return nullptr;
}

bool ready(const std::future<int>& f)
{
    return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

TEST(AlertPresenter, AnActionThreadWaitsUntilItsBoxIsClosed)
{
    testApplication();
    AlertPresenter alerts(nullptr);
    auto shown = std::async(std::launch::async, [&] { return alerts.showMessage("Orvanta", "disk full"); });
    ASSERT_TRUE(QTest::qWaitFor([] { return visibleBox() != nullptr; }, 10000));
    EXPECT_EQ(visibleBox()->text().toStdString(), "disk full");
    EXPECT_FALSE(ready(shown));

    visibleBox()->button(QMessageBox::Ok)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready(shown); }, 10000));
    EXPECT_EQ(shown.get(), LNUserAlerts::MessageClosed);
}

TEST(AlertPresenter, ShutdownReleasesWaitingThreadsAndRefusesNewBoxes)
{
    testApplication();
    AlertPresenter alerts(nullptr);
    std::vector<std::future<int>> waiting;
    for (int i = 0; i < 2; ++i)
        waiting.push_back(std::async(std::launch::async, [&] { return alerts.showMessage("", "still open"); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return alerts.openBoxes() == 2; }, 10000));

    alerts.shutdown();
    for (auto& w : waiting) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return ready(w); }, 10000));
        EXPECT_EQ(w.get(), LNUserAlerts::MessageAbandoned);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return alerts.openBoxes() == 0; }, 10000));

    // After the shutdown nothing waits any more, on any thread.
    auto late = std::async(std::launch::async, [&] { return alerts.showMessage("", "too late"); });
    EXPECT_EQ(late.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(late.get(), LNUserAlerts::MessageAbandoned);
}

TEST(AlertPresenter, BalloonsAreShownOnTheGuiThreadInOrder)
{
    testApplication();
    std::vector<std::string> shown;
    Qt::HANDLE shownOn = nullptr;
    AlertPresenter alerts([&](const QString&, const QString& text, int, int) {
        shown.push_back(text.toStdString());
        shownOn = QThread::currentThreadId();
    });
    std::async(std::launch::async, [&] {
        alerts.showBalloon("Orvanta", "first", LNUserAlerts::BalloonInfo, 1000);
        alerts.showBalloon("Orvanta", "second", LNUserAlerts::BalloonError, 1000);
    }).get();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.size() == 2; }, 10000));
    EXPECT_EQ(shown, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(shownOn, QThread::currentThreadId());
}

} // namespace
