#include "views/LNDiagramDrawer.h"

#include "common/LCLanguage.h"
#include "common/LCOptions.h"
#include "common/LCUtils.h"
#include "model/LNDevice.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"
#include "model/LNTreeInterface.h"
#include "TempDir.h"
#include "qt/QtApplication.h"

#include <gtest/gtest.h>

#include <QColor>

namespace {

platform::SystemTime at(int minute)
{
    platform::SystemTime t;
    t.year = 2024;
    t.month = 3;
    t.day = 9;
    t.hour = 10;
    t.minute = static_cast<std::uint16_t>(minute);
    return t;
}

// One monitor on one device; checks are recorded one a minute.
struct Strip : ::testing::Test
{
    Strip() : options(dir.path()), language(options), facade(nullptr, &options, &language)
    {
        testApplication();
        facade.createRoots();
        auto* device = new LNDevice(0, nullptr, "server", "");
        const auto deviceAt = facade.insertDevice(std::unique_ptr<LNDevice>(device), facade.findById(1));
        monitor = new LNMonitor(0, device, "web", MonitorTcp, 90);
        facade.insertMonitor(std::unique_ptr<LNMonitor>(monitor), deviceAt, false);
        drawer.setMonitor(&facade, monitor->id());
    }

    void checks(int color, int count)
    {
        for (int i = 0; i < count; ++i) {
            monitor->changeResult([&](LNMonitor::Result& r) { r.color = color; });
            monitor->updateStatistics(at(minute), static_cast<std::uint32_t>(minute * 60000));
            ++minute;
        }
    }

    QColor pixel(int x, int y) const { return drawer.image().pixelColor(x, y); }

    TempDir dir;
    LCOptions options;
    LCLanguage language;
    LNTreeInterface facade;
    LNMonitor* monitor = nullptr;
    LNDiagramDrawer drawer;
    int minute = 0;
};

const QColor kBackground(245, 245, 245);
const QColor kPaleGreen(136, 211, 136);
const QColor kPaleRed(254, 126, 126);
const QColor kFrame(128, 128, 128);

TEST_F(Strip, FiveGreenThenThreeRedInOneRowWithAGapBetweenTheRuns)
{
    checks(ColorGreen, 5);
    checks(ColorRed, 3);
    drawer.setSize(100, 30);
    drawer.paint(true);
    EXPECT_EQ(pixel(7, 7), kPaleGreen);
    EXPECT_EQ(pixel(55, 7), kPaleGreen);  // the fifth cell's last column
    EXPECT_EQ(pixel(56, 7), kBackground); // the gap
    EXPECT_EQ(pixel(60, 7), kPaleRed);
    EXPECT_EQ(pixel(85, 7), kPaleRed);   // the eighth cell
    EXPECT_EQ(pixel(92, 7), kBackground); // no ninth
    EXPECT_EQ(pixel(7, 16), kBackground); // no second row
    EXPECT_EQ(pixel(0, 0), kFrame);
    EXPECT_EQ(pixel(99, 29), kFrame);
}

TEST_F(Strip, AClickPicksARunWhichIsDrawnInFullColourWithItsTimeRange)
{
    checks(ColorGreen, 5);
    checks(ColorRed, 3);
    drawer.setSize(100, 30);
    drawer.setClick(62, 7);
    drawer.paint(true);
    EXPECT_EQ(drawer.hitTest(), 1);
    EXPECT_EQ(pixel(60, 7), QColor(255, 0, 0));
    EXPECT_EQ(pixel(7, 7), kPaleGreen);
    EXPECT_EQ(drawer.tooltipText(), dateTimeText(at(5)) + " - " + dateTimeText(at(7)));

    // The gap column belongs to the cell on its left.
    drawer.setClick(56, 7);
    EXPECT_EQ(drawer.hitTest(), 0);
    EXPECT_EQ(drawer.tooltipText(), dateTimeText(at(0)) + " - " + dateTimeText(at(5)));
    drawer.paint(true);
    EXPECT_EQ(pixel(7, 7), QColor(0, 128, 0));
    EXPECT_EQ(pixel(60, 7), kPaleRed);
}

TEST_F(Strip, NothingIsHitOutsideTheCellsOrWithoutAClick)
{
    checks(ColorGreen, 2);
    drawer.setSize(100, 30);
    EXPECT_EQ(drawer.hitTest(), -1);
    EXPECT_EQ(drawer.tooltipText(), "");
    for (auto [x, y] : {std::pair{40, 7}, std::pair{7, 20}, std::pair{1, 1}}) {
        drawer.setClick(x, y);
        EXPECT_EQ(drawer.hitTest(), -1) << x << "," << y;
    }
}

TEST_F(Strip, ARunThatWrapsReachesUpToItsCellsAbove)
{
    // Width 60: cells at 2, 13, 24, 35, 46 in a row (46 + 21 is not below 58).
    checks(ColorGreen, 2);
    checks(ColorRed, 4);
    drawer.setSize(60, 40);
    drawer.paint(true);
    // Red starts at column 24 and wraps to the second row (tops 2 and 13).
    EXPECT_EQ(pixel(48, 7), kPaleRed);
    EXPECT_EQ(pixel(4, 12), kBackground);  // below green: not joined
    EXPECT_EQ(pixel(4, 14), kPaleRed);     // second row, left of the run's start
    EXPECT_EQ(pixel(15, 14), kBackground);
    drawer.setClick(4, 15);
    EXPECT_EQ(drawer.hitTest(), 1);
}

TEST_F(Strip, WrappedCellsFromTheStartColumnOnJoinTheRowAbove)
{
    checks(ColorGreen, 1);
    checks(ColorRed, 6);
    drawer.setSize(60, 40);
    drawer.paint(true);
    // Red: row one at 13, 24, 35, 46; row two at 2, 13. Column 13 joins up.
    EXPECT_EQ(pixel(4, 12), kBackground);
    EXPECT_EQ(pixel(4, 14), kPaleRed);
    EXPECT_EQ(pixel(15, 12), kPaleRed);
    EXPECT_EQ(pixel(26, 12), kBackground);
}

TEST_F(Strip, DrawingStopsAboveTheBottomLimit)
{
    // Rows start at 2, 13, 24; a row is drawn while its bottom stays above height - 2.
    checks(ColorGreen, 40);
    for (auto [height, second] : {std::pair{25, kBackground}, std::pair{26, kPaleGreen}}) {
        drawer.setSize(60, height);
        drawer.paint(true);
        EXPECT_EQ(pixel(4, 4), kPaleGreen) << height;
        EXPECT_EQ(pixel(4, 15), second) << height;
    }
}

// A history longer than the strip shows its latest checks, the newest in the
// last cell, and a click on the first cell picks the run that cell belongs
// to, though its older checks are out of view.
TEST_F(Strip, ALongHistoryShowsItsLatestChecks)
{
    // Width 60 and height 26: two rows of five cells.
    checks(ColorGreen, 12);
    checks(ColorRed, 3);
    checks(ColorBlack, 1);
    drawer.setSize(60, 26);
    ASSERT_EQ(LNStrip::cells(60, 26), 10);
    drawer.setClick(4, 4);
    drawer.paint(true);
    // Six green, three red, one black: the row of green, then the rest.
    EXPECT_EQ(pixel(4, 4), QColor(0, 128, 0));  // picked
    EXPECT_EQ(pixel(4, 15), QColor(0, 128, 0));
    EXPECT_EQ(pixel(15, 15), kPaleRed);
    EXPECT_EQ(pixel(37, 15), kPaleRed);
    EXPECT_EQ(pixel(48, 15), QColor(160, 160, 160));
    EXPECT_EQ(drawer.hitTest(), 0);
    EXPECT_EQ(drawer.tooltipText(), dateTimeText(at(0)) + " - " + dateTimeText(at(12)));
}

// The history keeps what the strip shows at its largest: a strip of that
// size is filled to its last cell, which shows the newest check, and its
// first cell the oldest check kept.
TEST_F(Strip, AStripAtItsLargestShowsEveryCheckTheHistoryKeeps)
{
    constexpr int kWidth = 3840;
    constexpr int kHeight = 2160;
    const int kept = LNMonStat::kHistoryChecks;
    ASSERT_EQ(LNStrip::cells(kWidth, kHeight), kept);
    // Colours change every check; the oldest checks go.
    const int total = kept + 7;
    for (int i = 0; i < total; ++i) {
        monitor->changeResult([&](LNMonitor::Result& r) { r.color = i % 2 == 0 ? ColorGreen : ColorRed; });
        monitor->updateStatistics(at(0), 0);
    }
    const LNMonStat stat = monitor->statistics();
    EXPECT_EQ(stat.countedChecks(), total);
    const int columns = LNStrip::cells(kWidth, 25);
    const int last = kept - 1;
    const int lastX = 2 + 11 * (last % columns) + 4;
    const int lastY = 2 + 11 * (last / columns) + 4;
    const auto pale = [](int check) { return check % 2 == 0 ? kPaleGreen : kPaleRed; };
    drawer.setSize(kWidth, kHeight);
    drawer.paint(true);
    EXPECT_EQ(pixel(4, 4), pale(total - kept));
    EXPECT_EQ(pixel(lastX, lastY), pale(total - 1));
}

TEST_F(Strip, APaintWithoutForceRedrawsOnlyAChangedHistory)
{
    checks(ColorGreen, 5);
    drawer.setSize(100, 30);
    drawer.paint(true);
    EXPECT_FALSE(monitor->statisticsChanged());
    const QImage before = drawer.image();

    drawer.setClick(7, 7);
    drawer.paint(false);
    EXPECT_EQ(drawer.image(), before);

    checks(ColorRed, 1);
    ASSERT_TRUE(monitor->statisticsChanged());
    drawer.paint(false);
    EXPECT_FALSE(monitor->statisticsChanged());
    EXPECT_NE(drawer.image(), before);
    EXPECT_EQ(pixel(7, 7), QColor(0, 128, 0));
}

TEST_F(Strip, TooSmallOrWithoutAMonitorShowsOnlyTheFramedBackground)
{
    checks(ColorGreen, 5);
    struct Case
    {
        int width, height;
        bool bound;
    };
    for (const Case c : {Case{14, 30, true}, Case{100, 13, true}, Case{100, 30, false}}) {
        LNDiagramDrawer strip;
        if (c.bound)
            strip.setMonitor(&facade, monitor->id());
        strip.setSize(c.width, c.height);
        strip.paint(true);
        const QImage& image = strip.image();
        ASSERT_EQ(image.size(), QSize(c.width, c.height));
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const bool edge = x == 0 || y == 0 || x == c.width - 1 || y == c.height - 1;
                ASSERT_EQ(image.pixelColor(x, y), edge ? kFrame : kBackground) << x << "," << y;
            }
    }
}

TEST_F(Strip, AClearedHistoryForgetsThePickedRun)
{
    checks(ColorGreen, 5);
    checks(ColorRed, 3);
    drawer.setSize(100, 30);
    drawer.setClick(62, 7);
    ASSERT_EQ(drawer.hitTest(), 1);
    monitor->clearHistory();
    EXPECT_EQ(drawer.hitTest(), -1);
    EXPECT_EQ(drawer.tooltipText(), "");
    drawer.paint(true);
    EXPECT_EQ(pixel(7, 7), kBackground);
}

TEST_F(Strip, AMonitorRemovedMeanwhileLeavesAnEmptyStrip)
{
    checks(ColorGreen, 5);
    drawer.setSize(100, 30);
    drawer.setMonitor(&facade, 9999);
    drawer.paint(true);
    EXPECT_EQ(pixel(7, 7), kBackground);
    EXPECT_EQ(drawer.tooltipText(), "");
}

} // namespace
