// Runs on two screens side by side: "wide" (1600x1000 at 0,0) and "small"
// (800x600 at 1600,0), from support/two-screens.json.
#include "support/MainWindowFixture.h"

#include "forms/ScreenFit.h"
#include "qt/QtApplication.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QTest>

#include <string>

namespace {

QScreen* screenNamed(const QString& name)
{
    testApplication();
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == name)
            return screen;
    return nullptr;
}

TEST(ScreenFit, AFrameIsMovedOnlyAsFarAsItMustAndCutToTheArea)
{
    const QRect area(1600, 0, 800, 600);
    struct Case
    {
        const char* what;
        QRect frame;
        QRect fitted;
    };
    const Case cases[] = {
        {"fits where it is", QRect(1700, 50, 400, 300), QRect(1700, 50, 400, 300)},
        {"over the right edge", QRect(2300, 100, 400, 300), QRect(2000, 100, 400, 300)},
        {"over the bottom", QRect(1700, 500, 400, 300), QRect(1700, 300, 400, 300)},
        {"above and left of it", QRect(-500, -40, 400, 300), QRect(1600, 0, 400, 300)},
        {"larger than it", QRect(1650, 20, 1600, 1000), QRect(1600, 0, 800, 600)},
        {"wider only", QRect(1900, 100, 1000, 200), QRect(1600, 100, 800, 200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fitOnScreen(c.frame, area), c.fitted);
    }
}

TEST(ScreenFit, OnlyAFrameThatFillsTheAreaFillsIt)
{
    const QRect area(1600, 0, 800, 600);
    struct Case
    {
        const char* what;
        QRect frame;
        bool fills;
    };
    const Case cases[] = {
        {"the area itself", area, true},
        {"a frame over its edges", QRect(1590, -10, 820, 620), true},
        {"within a window manager's margins", QRect(1620, 20, 760, 560), true},
        {"a window of its own size", QRect(1700, 50, 500, 400), false},
        {"full width, half height", QRect(1600, 0, 800, 300), false},
        {"as large, on another screen", QRect(0, 0, 800, 600), false},
        {"no area", QRect(0, 0, 800, 600), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fillsArea(c.frame, std::string(c.what) == "no area" ? QRect() : area), c.fills);
    }
}

TEST(ScreenFit, TheScreenHoldingMostOfAFrameIsItsScreen)
{
    ASSERT_NE(screenNamed("wide"), nullptr) << "the test runs on the two screens of support/two-screens.json";
    ASSERT_NE(screenNamed("small"), nullptr);
    EXPECT_EQ(screenHolding(QRect(1500, 0, 300, 200)), screenNamed("small"));
    EXPECT_EQ(screenHolding(QRect(1400, 0, 300, 200)), screenNamed("wide"));
    // Off every screen: the primary one.
    EXPECT_EQ(screenHolding(QRect(5000, 5000, 300, 200)), QGuiApplication::primaryScreen());
}

// The window was left on a screen that is larger than the one it now opens
// on, or on one that is gone: it opened with its title bar or its edges out
// of reach.
TEST(KeptPlace, TheWindowOpensWithinTheScreenThatHoldsItsKeptPlace)
{
    ASSERT_NE(screenNamed("small"), nullptr) << "the test runs on the two screens of support/two-screens.json";
    struct Case
    {
        const char* what;
        const char* kept;
        const char* screen;
        bool keepsPlace;
    };
    const Case cases[] = {
        {"fits on the wide screen", "left=100\ntop=50\nwidth=1200\nheight=800\n", "wide", true},
        {"fits on the small screen", "left=1650\ntop=20\nwidth=700\nheight=500\n", "small", true},
        {"kept from a larger screen", "left=1700\ntop=300\nwidth=1600\nheight=1000\n", "small", false},
        {"over the small screen's edge", "left=2300\ntop=400\nwidth=700\nheight=500\n", "small", false},
        // Off every screen: on the primary one.
        {"on a screen gone since", "left=5000\ntop=4000\nwidth=1000\nheight=700\n", nullptr, false},
        {"left of every screen", "left=-3000\ntop=100\nwidth=1000\nheight=700\n", nullptr, false},
        // Edited by hand: beyond any screen, no size, not numbers.
        {"at the largest numbers", "left=2147483647\ntop=2147483647\nwidth=2147483647\nheight=2147483647\n", nullptr,
         false},
        {"at the smallest numbers", "left=-2147483648\ntop=-2147483648\nwidth=-5\nheight=-2147483648\n", nullptr,
         false},
        {"without a size", "left=100\ntop=100\nwidth=0\nheight=0\n", "wide", false},
        // A size below what the window can show was fitted as it stood, and
        // the window then grew past the screen's edge.
        {"no size in the small screen's corner", "left=2390\ntop=590\nwidth=0\nheight=0\n", "small", false},
        {"a negative size in the small screen's corner", "left=2390\ntop=590\nwidth=-5\nheight=-5\n", "small",
         false},
        {"not numbers", "left=abc\ntop=1e9\nwidth=wide\nheight=\n", "wide", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindowFixture f(c.kept);
        f.make();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.window()));
        const QScreen* screen = c.screen != nullptr ? screenNamed(c.screen) : QGuiApplication::primaryScreen();
        const QRect area = screen->availableGeometry();
        const QRect frame = f.window().frameGeometry();
        EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                          << frame.height();
        // Room is left for a title bar the window manager puts on top.
        const int titleBar = f.window().style()->pixelMetric(QStyle::PM_TitleBarHeight);
        EXPECT_LE(f.window().height() + titleBar, area.height());
        if (c.keepsPlace) {
            EXPECT_EQ(frame.topLeft(), QPoint(f.options.getInt("left"), f.options.getInt("top")));
            EXPECT_EQ(f.window().size(), QSize(f.options.getInt("width"), f.options.getInt("height")));
        }
    }
}

// The window's place and size are kept across a restart: those the user
// gave it, also under a window manager that does not maximise (twm), where
// Qt held the maximised state it had asked for while the window stayed at
// the user's place, and nothing was kept; a window maximised in fact comes
// back maximised and keeps the place stored before it.
TEST(KeptPlace, TheWindowKeepsItsPlaceAcrossARestart)
{
    ASSERT_NE(screenNamed("wide"), nullptr) << "the test runs on the two screens of support/two-screens.json";
    enum class Way { Normal, MaximisedByNoWindowManager, Maximised };
    struct Case
    {
        const char* what;
        Way way;
    };
    const Case cases[] = {
        {"moved and sized by the user", Way::Normal},
        {"maximising asked for, not done", Way::MaximisedByNoWindowManager},
        {"maximised", Way::Maximised},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindowFixture f("win_state=normal\nleft=100\ntop=50\nwidth=900\nheight=700\n");
        f.make();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.window()));
        f.window().move(240, 130);
        f.window().resize(1000, 640);
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.window().frameGeometry().topLeft() == QPoint(240, 130); }, 60000));
        const QRect placed = f.window().frameGeometry();
        const QSize inside = f.window().size();
        if (c.way == Way::MaximisedByNoWindowManager)
            f.window().overrideWindowState(Qt::WindowMaximized);
        if (c.way == Way::Maximised) {
            f.window().showMaximized();
            ASSERT_TRUE(QTest::qWaitFor([&] { return fillsArea(f.window().frameGeometry(),
                                                              f.window().screen()->availableGeometry()); }, 60000));
        }
        ASSERT_TRUE(f.trigger("miFileExit"));
        ASSERT_TRUE(f.window().closedForGood());

        f.options.loadOptions();
        f.make();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.window()));
        EXPECT_EQ(f.window().startState(), c.way == Way::Maximised ? "maximized" : "normal");
        // A maximised window keeps the place stored before it.
        const bool kept = c.way != Way::Maximised;
        EXPECT_EQ(f.window().frameGeometry().topLeft(), kept ? placed.topLeft() : QPoint(100, 50));
        EXPECT_EQ(f.window().size(), kept ? inside : QSize(900, 700));
    }
}

} // namespace
