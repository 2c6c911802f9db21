/*
 * Checks that TrayAnimation cycles a QSystemTrayIcon through a list of icons, wraps after the
 * last, ignores steps with no frames, and steps on its child QTimer. Each test tells which frame
 * is shown by matching cache keys, and compares frame() with that.
 */
#include "views/TrayAnimation.h"

#include "qt/QtApplication.h"
#include "views/OrvIcons.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSystemTrayIcon>
#include <QTimer>

#include <vector>

namespace {

std::vector<QIcon> trayFrames()
{
    // The order here sets the expected frame indices 0 to 4.
    return OrvIcons::list({"QPL_TRAY_ICON_1", "QPL_TRAY_ICON_2", "QPL_TRAY_ICON_3", "QPL_TRAY_ICON_4", "QPL_TRAY_ICON_5"}, 16);
}

// Which of the frames the icon shows; -1 for none of them.
int shownFrame(const QSystemTrayIcon& icon, const std::vector<QIcon>& frames)
{
    // Matching by cacheKey finds the very QIcon that was set, which a copy shares. An equal
    // picture from elsewhere is not matched.
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (icon.icon().cacheKey() == frames[i].cacheKey())
            return static_cast<int>(i);
    return -1;
}

TEST(TrayAnimation, TheTrayFramesAreFiveDifferentPictures)
{
    testApplication();
    const std::vector<QIcon> frames = trayFrames();
    ASSERT_EQ(frames.size(), 5u);
    for (std::size_t a = 0; a < frames.size(); ++a)
        for (std::size_t b = a + 1; b < frames.size(); ++b)
            EXPECT_NE(frames[a].pixmap(16).toImage(), frames[b].pixmap(16).toImage()) << a << " and " << b;
}

TEST(TrayAnimation, StepsThroughTheFramesAndStartsOverAfterTheLast)
{
    testApplication();
    QSystemTrayIcon icon;
    TrayAnimation animation(&icon);
    const std::vector<QIcon> frames = trayFrames();
    animation.setFrames(frames);
    // The shown index is recorded before the first step, so six steps give seven entries: 0 to 4,
    // then wrapping to 0 and 1.
    std::vector<int> shown{shownFrame(icon, frames)};
    for (int i = 0; i < 6; ++i) {
        animation.step();
        shown.push_back(shownFrame(icon, frames));
        EXPECT_EQ(animation.frame(), shown.back());
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 4, 0, 1}));

    // New frames start over at their first.
    const std::vector<QIcon> two = OrvIcons::list({"QPL_TRAY_ICON_4", "QPL_TRAY_ICON_2"}, 16);
    animation.setFrames(two);
    EXPECT_EQ(shownFrame(icon, two), 0);
    animation.step();
    // With two frames, two steps go 0, 1, 0.
    animation.step();
    EXPECT_EQ(shownFrame(icon, two), 0);
}

TEST(TrayAnimation, WithoutFramesAStepLeavesTheIconAlone)
{
    testApplication();
    QSystemTrayIcon icon;
    const QIcon own = OrvIcons::icon("MAINICON", 16);
    icon.setIcon(own);
    TrayAnimation animation(&icon);
    animation.step();
    EXPECT_EQ(icon.icon().cacheKey(), own.cacheKey());
    // frame() stays 0 and the icon's own picture remains.
    EXPECT_EQ(animation.frame(), 0);
}

TEST(TrayAnimation, ItsTimerStepsWhileRunningAndAStopKeepsTheFrame)
{
    testApplication();
    QSystemTrayIcon icon;
    TrayAnimation animation(&icon);
    const std::vector<QIcon> frames = trayFrames();
    animation.setFrames(frames);
    auto* timer = animation.findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    EXPECT_FALSE(timer->isActive());
    animation.setRunning(true);
    EXPECT_TRUE(animation.running());
    EXPECT_EQ(timer->interval(), TrayAnimation::kFrameMs);
    // A tick by hand: the timer is what steps the frames.
    QMetaObject::invokeMethod(timer, "timeout");
    EXPECT_EQ(shownFrame(icon, frames), 1);
    animation.setRunning(false);
    EXPECT_FALSE(timer->isActive());
    // Stopping leaves frame 1 shown rather than resetting to the first.
    EXPECT_EQ(shownFrame(icon, frames), 1);
}

} // namespace
