/*
 * Tests AlertPresenter, which shows message boxes and tray balloons that worker threads ask for.
 * Each test calls showMessage or showBalloon on a std::async thread. It then turns the GUI
 * thread's event loop with QTest::qWaitFor until a QMessageBox appears or the future is ready. A
 * box is found among the top-level widgets, read, and closed through its Ok button, and the
 * future's result code is checked. Each test first calls testApplication.
 */
#include "views/AlertPresenter.h"

#include "qt/QtApplication.h"
#include "qt/ScreenText.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QThread>

#include <future>
#include <string>
#include <vector>

namespace {

// Returns the first visible QMessageBox among the top-level windows, or null if none is shown; a
// box that still exists but is hidden is passed over, so one closed in an earlier step does not
// count.
QMessageBox* visibleBox()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            return box;
    return nullptr;
}

template <class T>
bool ready(const std::future<T>& f)
{
    // A zero-length wait_for polls the future without blocking, so a qWaitFor predicate can call
    // it while the event loop keeps running.
    return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

TEST(AlertPresenter, AnActionThreadWaitsUntilItsBoxIsClosed)
{
    testApplication();
    AlertPresenter alerts(nullptr);
    // showMessage blocks its caller until the box closes, so it runs on its own thread while
    // qWaitFor turns this thread's event loop.
    auto shown = std::async(std::launch::async, [&] { return alerts.showMessage("Orvanta", "disk full", LNUserAlerts::IconInformation); });
    ASSERT_TRUE(QTest::qWaitFor([] { return visibleBox() != nullptr; }, 10000));
    EXPECT_EQ(visibleBox()->text().toStdString(), "disk full");
    // The box is up but still open, so the calling thread must still be waiting.
    EXPECT_FALSE(ready(shown));

    visibleBox()->button(QMessageBox::Ok)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready(shown); }, 10000));
    EXPECT_EQ(shown.get(), LNUserAlerts::MessageClosed);
}

// A message box action's text with a long run without spaces (an address,
// a name) is shown whole: wrapped within the box, the box on the screen.
TEST(AlertPresenter, ALongRunWithoutSpacesIsShownWhole)
{
    testApplication();
    AlertPresenter alerts(nullptr);
    // An unbroken run of 300 characters after the prefix, far wider than a box, forces wrapping
    // inside the run itself.
    const std::string run = "http://example.test/" + std::string(300, 'p');
    auto shown = std::async(std::launch::async,
                            [&] { return alerts.showMessage("Orvanta", "Down: " + run, LNUserAlerts::IconWarning); });
    ASSERT_TRUE(QTest::qWaitFor([] { return visibleBox() != nullptr; }, 10000));
    QMessageBox* box = visibleBox();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    // The test requires an empty list from cutTexts and prints the list on failure.
    const std::vector<std::string> cut = ScreenText::cutTexts(box);
    EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
    // The whole frame, title bar included, must lie inside the screen's available area.
    EXPECT_TRUE(box->screen()->availableGeometry().contains(box->frameGeometry()));
    // Zero-width spaces are removed before the check, so break points put into the run do not
    // count against it; the text must still end with the whole run.
    EXPECT_TRUE(box->text().remove(QChar(0x200B)).endsWith(QString::fromStdString(run)));
    box->button(QMessageBox::Ok)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready(shown); }, 10000));
}

// A box fired while a modal dialog is open (Test in the monitor dialog) took
// no click until the dialog closed.
TEST(AlertPresenter, ABoxFiredUnderAModalDialogCanBeClosed)
{
    testApplication();
    QDialog dialog;
    dialog.setModal(true);
    dialog.resize(300, 200);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    AlertPresenter alerts(nullptr);
    auto shown = std::async(std::launch::async, [&] { return alerts.showMessage("Orvanta", "tested", LNUserAlerts::IconWarning); });
    ASSERT_TRUE(QTest::qWaitFor([] { return visibleBox() != nullptr; }, 10000));
    QMessageBox* box = visibleBox();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    // The click goes to the box's window handle, not to the button widget, so a modal block on the
    // box would drop it.
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    // As the window system delivers a click: a blocked window drops it.
    QTest::mouseClick(box->windowHandle(), Qt::LeftButton, Qt::NoModifier, ok->mapTo(box, ok->rect().center()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready(shown); }, 10000));
    EXPECT_EQ(shown.get(), LNUserAlerts::MessageClosed);
    // Closing the box must leave the modal dialog open.
    EXPECT_TRUE(dialog.isVisible());
}

TEST(AlertPresenter, ShutdownReleasesWaitingThreadsAndRefusesNewBoxes)
{
    testApplication();
    AlertPresenter alerts(nullptr);
    std::vector<std::future<int>> waiting;
    for (int i = 0; i < 2; ++i)
        waiting.push_back(std::async(std::launch::async, [&] { return alerts.showMessage("", "still open", LNUserAlerts::IconInformation); }));
    // Both boxes are up, so both threads are waiting before shutdown is called.
    ASSERT_TRUE(QTest::qWaitFor([&] { return alerts.openBoxes() == 2; }, 10000));

    alerts.shutdown();
    for (auto& w : waiting) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return ready(w); }, 10000));
        EXPECT_EQ(w.get(), LNUserAlerts::MessageAbandoned);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return alerts.openBoxes() == 0; }, 10000));

    // After the shutdown nothing waits any more, on any thread.
    auto late = std::async(std::launch::async, [&] { return alerts.showMessage("", "too late", LNUserAlerts::IconInformation); });
    // This wait_for blocks the GUI thread without turning its event loop, so showMessage must
    // return without any GUI-thread step.
    EXPECT_EQ(late.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(late.get(), LNUserAlerts::MessageAbandoned);
}

TEST(AlertPresenter, BalloonsAreShownOnTheGuiThreadInOrder)
{
    testApplication();
    std::vector<std::string> shown;
    Qt::HANDLE shownOn = nullptr;
    std::vector<int> times;
    // Records each balloon's text, time and thread, and returns true to report it shown.
    AlertPresenter alerts([&](const QString&, const QString& text, int, int ms) {
        shown.push_back(text.toStdString());
        times.push_back(ms);
        shownOn = QThread::currentThreadId();
        return true;
    });
    auto asked = std::async(std::launch::async, [&] {
        // Both balloons come from one worker thread, so their order in shown is the order of the
        // calls.
        return std::vector<int>{alerts.showBalloon("Orvanta", "first", LNUserAlerts::BalloonInfo, 1000),
                                alerts.showBalloon("Orvanta", "second", LNUserAlerts::BalloonError, 0)};
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready(asked); }, 10000));
    EXPECT_EQ(asked.get(), (std::vector<int>{LNUserAlerts::BalloonShown, LNUserAlerts::BalloonShown}));
    EXPECT_EQ(shown, (std::vector<std::string>{"first", "second"}));
    // A time of 0 ms arrives as 10000 ms.
    EXPECT_EQ(times, (std::vector<int>{1000, 10000})) << "0 would keep a tray balloon up for ever";
    // The callback ran on this thread, the one that runs the event loop.
    EXPECT_EQ(shownOn, QThread::currentThreadId());
}

TEST(AlertPresenter, BoxesCarryTheIconAndTheCaptionAsGiven)
{
    testApplication();
    AlertPresenter alerts(nullptr);
    // Each case pairs an LNUserAlerts icon with the QMessageBox icon expected on the box; two
    // cases pass an empty title.
    struct Case { int icon; QMessageBox::Icon shown; const char* title; };
    const Case cases[] = {
        {LNUserAlerts::IconQuestion, QMessageBox::Question, "Disk"},
        {LNUserAlerts::IconWarning, QMessageBox::Warning, "Disk"},
        {LNUserAlerts::IconCritical, QMessageBox::Critical, ""},
        {LNUserAlerts::IconInformation, QMessageBox::Information, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.icon);
        auto shown = std::async(std::launch::async, [&] { return alerts.showMessage(c.title, "text", c.icon); });
        ASSERT_TRUE(QTest::qWaitFor([] { return visibleBox() != nullptr; }, 10000));
        EXPECT_EQ(visibleBox()->icon(), c.shown);
        EXPECT_EQ(visibleBox()->windowTitle().toStdString(), c.title) << "an empty caption stays empty";
        visibleBox()->button(QMessageBox::Ok)->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ready(shown); }, 10000));
        EXPECT_EQ(shown.get(), LNUserAlerts::MessageClosed);
        // Waits until the box is gone, so the next case's visibleBox cannot return this one.
        ASSERT_TRUE(QTest::qWaitFor([] { return visibleBox() == nullptr; }, 10000)) << "the box closed";
    }
}

TEST(AlertPresenter, WithoutADesktopBoxesAndBalloonsFailAtOnce)
{
    testApplication();
    // The callback reports every balloon as not shown, and no notifier is given.
    AlertPresenter alerts([](const QString&, const QString&, int, int) { return false; });
    // With no desktop, showMessage must return MessageNoDesktop without ever showing a box, even
    // while this thread blocks without an event loop.
    alerts.setNoDesktop(true);
    auto box = std::async(std::launch::async, [&] { return alerts.showMessage("", "nobody sees", LNUserAlerts::IconCritical); });
    EXPECT_EQ(box.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(box.get(), LNUserAlerts::MessageNoDesktop);
    EXPECT_EQ(visibleBox(), nullptr);

    // No tray and no notifier: the balloon has nowhere to go.
    auto balloon = std::async(std::launch::async, [&] { return alerts.showBalloon("Orvanta", "x", LNUserAlerts::BalloonInfo, 3000); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready(balloon); }, 10000));
    EXPECT_EQ(balloon.get(), LNUserAlerts::BalloonNoDesktop);

    // After shutdown, a balloon returns BalloonAbandoned instead of BalloonNoDesktop.
    alerts.shutdown();
    auto late = std::async(std::launch::async, [&] { return alerts.showBalloon("Orvanta", "x", LNUserAlerts::BalloonInfo, 3000); });
    EXPECT_EQ(late.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(late.get(), LNUserAlerts::BalloonAbandoned);
}

} // namespace
