/*
 * Pixel tests of the map presenter's composed image: connector lines, grid dots, monitor overlay
 * dots, icons, captions and node squares, the drawing order of selected elements, hit boxes, and
 * the static nearSegment geometry. The fixture shows the network root on an 800 x 600 map holding
 * two devices. Expected pixels follow from element positions: for example, devices at x 100 and
 * 300 have centres at x 116 and 316, so their joining line passes through (216, 116). Each draw()
 * composes a fresh image, so a change of state is seen only in a later draw.
 */
#include "views/LNMapPresenter.h"

#include "common/LCLanguage.h"
#include "common/LCOptions.h"
#include "model/LNDevice.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"
#include "model/LNTreeInterface.h"
#include "project/LNConnector.h"
#include "TempDir.h"
#include "qt/QtApplication.h"
#include "support/MapElements.h"

#include <gtest/gtest.h>

#include <QColor>

#include <memory>
#include <string>
#include <vector>

namespace {

using It = LNTreeInterface::iterator;

// The network root with two devices at (100, 100) and (300, 100) on an
// 800 x 600 map.
struct Map : ::testing::Test
{
    // Members are initialised in declaration order: dir before the options that use its path,
    // options before language, and both before the facade. The presenter gets no widget.
    Map() : options(dir.path()), language(options), facade(nullptr, &options, &language), presenter(&facade, nullptr)
    {
        testApplication();
        // Puts the presenter on the network root before the map size is set and the devices are
        // placed.
        presenter.reset();
        presenter.setMapSize(800, 600);
        left = addDevice("left", 100, 100);
        right = addDevice("right", 300, 100);
    }

    LNDevice* addDevice(const std::string& name, int x, int y, LNGroup* group = nullptr)
    {
        return placeDevice(facade, name, x, y, group);
    }

    LNMonitor* addMonitor(LNDevice* device, int color)
    {
        // The monitor is inserted below its device's tree position and only then given its colour.
        auto* m = new LNMonitor(0, device, "m", MonitorTcp, 90);
        facade.insertMonitor(std::unique_ptr<LNMonitor>(m), facade.find(device), false);
        m->changeResult([&](LNMonitor::Result& r) { r.color = color; });
        return m;
    }

    LNConnector* join(LNElement* a, LNElement* b)
    {
        // The presenter's connector list takes ownership. The raw pointer is returned so a test
        // can select or inspect the line.
        auto connector = std::make_unique<LNConnector>(a, b);
        LNConnector* raw = connector.get();
        presenter.connectors().append(std::move(connector));
        return raw;
    }

    QImage draw() { return presenter.composeMap(); }

    TempDir dir;
    LCOptions options;
    LCLanguage language;
    LNTreeInterface facade;
    LNMapPresenter presenter;
    LNDevice* left = nullptr;
    LNDevice* right = nullptr;
};

const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);

TEST_F(Map, ALineJoinsTheCentresInRedAndASelectedOneIsThreePixelsOfBlue)
{
    // The line runs flat at y 116 between the centres (116, 116) and (316, 316); its midpoint is
    // (216, 116).
    LNConnector* line = join(left, right);
    QImage map = draw();
    ASSERT_EQ(map.size(), QSize(800, 600));
    EXPECT_EQ(map.pixelColor(216, 116), QColor(255, 0, 0));
    // One pixel above and one below are white, so an unselected line is one pixel thick.
    EXPECT_EQ(map.pixelColor(216, 115), kWhite);
    EXPECT_EQ(map.pixelColor(216, 117), kWhite);

    line->setSelected(true);
    map = draw();
    // Selected, the line is three pixels thick (y 115 to 117), and y 113 and 119 stay white.
    for (int y : {115, 116, 117})
        EXPECT_EQ(map.pixelColor(216, y), QColor(0, 0, 255)) << y;
    EXPECT_EQ(map.pixelColor(216, 113), kWhite);
    EXPECT_EQ(map.pixelColor(216, 119), kWhite);
}

TEST_F(Map, ALineFollowsItsEnds)
{
    join(left, right);
    // With right at (300, 300), its centre moves to (316, 316). The line becomes the diagonal
    // through (216, 216), and the old midpoint turns white.
    right->setPosition(300, 300);
    const QImage map = draw();
    EXPECT_EQ(map.pixelColor(216, 116), kWhite);
    EXPECT_EQ(map.pixelColor(216, 216), QColor(255, 0, 0));
}

TEST_F(Map, ALineLeavingTheShownGroupIsNotDrawn)
{
    // A root of two groups in place of the fixture's devices.
    presenter.reset();
    // After the reset the root shows groups; both are placed on it before their devices are added.
    LNGroup* office = placeGroup(facade, "Office", 500, 300);
    LNGroup* other = placeGroup(facade, "Other", 500, 400);
    ASSERT_TRUE(office && other);
    LNDevice* a = addDevice("a", 100, 100, office);
    LNDevice* b = addDevice("b", 300, 100, office);
    LNDevice* far = addDevice("far", 100, 400, other);
    ASSERT_TRUE(a && b && far);
    // a-b stays inside Office; a-far crosses from Office to Other.
    join(a, b);
    join(a, far);
    presenter.showGroupOf(b->id());
    QImage map = draw();
    // Only a-b is drawn while Office is shown. (116, 300) lies on the vertical a-far line, which
    // must be absent.
    EXPECT_EQ(map.pixelColor(216, 116), QColor(255, 0, 0));
    EXPECT_EQ(map.pixelColor(116, 300), kWhite);
    // Nor from the other end.
    presenter.showGroupOf(far->id());
    // Showing Other hides a-far as well, and a-b now belongs to a group not shown.
    map = draw();
    EXPECT_EQ(map.pixelColor(116, 300), kWhite);
    EXPECT_EQ(map.pixelColor(216, 116), kWhite);
}

TEST_F(Map, TheGridIsADotEveryStepWhileShown)
{
    QImage map = draw();
    // The grid is off by default.
    EXPECT_EQ(map.pixelColor(10, 10), kWhite);
    presenter.setGridShown(true);
    map = draw();
    // Single-pixel dots: (10, 10) and (790, 590) are black, but the neighbour (11, 10) and (15,
    // 15) are not.
    EXPECT_EQ(map.pixelColor(10, 10), kBlack);
    EXPECT_EQ(map.pixelColor(790, 590), kBlack);
    EXPECT_EQ(map.pixelColor(15, 15), kWhite);
    EXPECT_EQ(map.pixelColor(11, 10), kWhite);
    // Dots stop short of the last three columns and rows.
    presenter.setMapSize(803, 603);
    map = draw();
    // At 803 x 603, column 800 and row 600 fall in the last three columns and rows, so no dot is
    // drawn there, while (790, 590) still is.
    EXPECT_EQ(map.pixelColor(800, 10), kWhite);
    EXPECT_EQ(map.pixelColor(10, 600), kWhite);
    EXPECT_EQ(map.pixelColor(790, 590), kBlack);
}

// The overlay's dot sits in the overlay icon's lower right: around
// (x + 16 + 24, y + 6 + 24), clear of the device icon and its caption.
enum class Dot { None, Green, Red, Black };

// Classifies the pixel at (x + 40, y + 30) by channel thresholds rather than exact colours. Any
// colour outside the four classes fails the test and counts as None.
Dot dotAt(const QImage& map, int x, int y)
{
    const QColor c = map.pixelColor(x + 40, y + 30);
    if (c == kWhite)
        return Dot::None;
    if (c.red() > 150 && c.green() < 100)
        return Dot::Red;
    if (c.green() > 120 && c.red() < 100)
        return Dot::Green;
    if (c.red() < 90 && c.green() < 90 && c.blue() < 90)
        return Dot::Black;
    ADD_FAILURE() << "unexpected colour " << c.name().toStdString();
    return Dot::None;
}

TEST_F(Map, TheOverlayShowsTheWorstColourOfTheDevicesMonitors)
{
    struct Case
    {
        std::vector<int> colors;
        Dot dot;
    };
    // Worst-colour rules as cases: no monitors, or only gray, show no dot; red beats green; black
    // beats both red and green.
    const std::vector<Case> cases = {
        {{}, Dot::None},
        {{ColorGray}, Dot::None},
        {{ColorGreen}, Dot::Green},
        {{ColorRed}, Dot::Red},
        {{ColorGreen, ColorRed}, Dot::Red},
        {{ColorRed, ColorBlack}, Dot::Black},
        {{ColorBlack, ColorGreen}, Dot::Black},
    };
    // Devices stand 100 px apart along y 300, so their overlays never overlap. The check loop
    // walks the same x positions.
    int x = 20;
    for (const Case& c : cases) {
        LNDevice* device = addDevice("d", x, 300);
        for (int color : c.colors)
            addMonitor(device, color);
        x += 100;
    }
    const QImage map = draw();
    x = 20;
    for (const Case& c : cases) {
        EXPECT_EQ(dotAt(map, x, 300), c.dot) << "device at " << x;
        x += 100;
    }
}

TEST_F(Map, ElementsHaveIconsCaptionsAndNodesTheirSquares)
{
    // The node is placed on the network root (id 1) at (500, 100).
    It nodeAt = facade.insertNode(0, 500, 100, facade.findById(1));
    QImage map = draw();
    // The device icon is drawn over white; the caption is written below it.
    bool iconInk = false;
    // The icon occupies 32 x 32 from the device position; any non-white pixel there counts as ink.
    for (int y = 100; y < 132; ++y)
        for (int x = 100; x < 132; ++x)
            iconInk = iconInk || map.pixelColor(x, y) != kWhite;
    EXPECT_TRUE(iconInk);
    bool captionInk = false;
    // The caption region spans 66 columns under the icon, centred on it.
    for (int y = 135; y < 160; ++y)
        for (int x = 83; x < 149; ++x)
            captionInk = captionInk || map.pixelColor(x, y) != kWhite;
    EXPECT_TRUE(captionInk);
    // A node: a black frame from (x+13, y+13) to (x+18, y+18) around white.
    EXPECT_EQ(map.pixelColor(513, 113), kBlack);
    EXPECT_EQ(map.pixelColor(518, 118), kBlack);
    EXPECT_EQ(map.pixelColor(515, 115), kWhite);
    EXPECT_EQ(map.pixelColor(520, 120), kWhite);

    (*nodeAt)->setSelected(true);
    left->setSelected(true);
    // Selecting the node fills its square. Selecting the device puts a highlight box behind its
    // caption, so (116, 134) is no longer white.
    map = draw();
    EXPECT_NE(map.pixelColor(515, 115), kWhite);
    // A selected caption sits in a highlight box.
    EXPECT_NE(map.pixelColor(116, 134), kWhite);
}

TEST_F(Map, SelectedElementsLieOnTop)
{
    // Two devices on the same spot: the selected one is drawn last whatever
    // the child order.
    LNDevice* first = addDevice("first", 400, 300);
    // Both devices share one spot and differ only in child order.
    LNDevice* second = addDevice("second", 400, 300);
    const QImage plain = draw();
    first->setSelected(true);
    const QImage firstOnTop = draw();
    first->setSelected(false);
    second->setSelected(true);
    const QImage secondOnTop = draw();
    // Whichever is selected covers the other, so both selections look alike
    // where the icons overlap, and unlike the plain map.
    EXPECT_EQ(firstOnTop.copy(400, 300, 32, 32), secondOnTop.copy(400, 300, 32, 32));
    // Selection changes what is drawn over the overlap, so the top icon is the selected one, not
    // the last child.
    EXPECT_NE(plain.copy(400, 300, 32, 32), firstOnTop.copy(400, 300, 32, 32));
}

TEST_F(Map, HitBoxesOfDevicesGroupsAndNodes)
{
    struct Case
    {
        int x, y, id;
    };
    // elementAt returns an element id, or 0 where nothing is hit.
    const auto check = [&](const std::vector<Case>& cases) {
        for (const Case& c : cases)
            EXPECT_EQ(presenter.elementAt(c.x, c.y), c.id) << c.x << "," << c.y;
    };
    // The fixture's map of devices, with a node.
    const It nodeAt = facade.insertNode(0, 500, 300, facade.findById(1));
    const int node = (*nodeAt)->id();
    // The device's box reaches from (84, 97) to at least (148, 180), taking in its caption; x 83,
    // x 149 and y 96 miss. The node's box spans 511 to 524 on both axes around (500, 300), and 510
    // and 525 miss.
    check({
        {84, 97, left->id()}, {83, 97, 0},   {148, 180, left->id()}, {149, 100, 0}, {100, 96, 0},
        {511, 311, node},     {510, 311, 0}, {524, 324, node},       {525, 320, 0}, {700, 500, 0},
    });
    // Groups lie on a map of groups.
    presenter.reset();
    // Groups are hit on a map of groups, so the reset comes first.
    LNGroup* group = placeGroup(facade, "G", 100, 300);
    ASSERT_NE(group, nullptr);
    // The group's box starts at y 301, one below its position, and ends at y 380; y 300 and y 381
    // miss.
    check({{100, 301, group->id()}, {100, 300, 0}, {148, 380, group->id()}, {100, 381, 0}, {700, 500, 0}});
}

TEST(MapGeometry, NearSegment)
{
    struct Case
    {
        double px, py, x1, y1, x2, y2;
        bool near;
    };
    // Points 9 px off a flat line are near and 10 px are not. Points past an end are never near,
    // and a line only a few pixels long is never near. The order of the ends does not matter.
    const std::vector<Case> cases = {
        {216, 116, 116, 116, 316, 116, true},  // on a flat line
        {216, 125, 116, 116, 316, 116, true},
        {216, 126, 116, 116, 316, 116, false}, // just beyond the tolerance
        {100, 116, 116, 116, 316, 116, false}, // beyond an end
        {216, 216, 116, 116, 316, 316, true},  // diagonal
        {216, 200, 116, 116, 316, 316, false},
        {118, 200, 116, 100, 120, 300, true},  // steep
        {130, 200, 116, 100, 120, 300, false},
        {116, 120, 116, 116, 120, 121, false}, // a very short line is never near
        {216, 116, 316, 116, 116, 116, true},  // either direction
    };
    for (const Case& c : cases)
        EXPECT_EQ(LNMapPresenter::nearSegment(c.px, c.py, c.x1, c.y1, c.x2, c.y2), c.near)
            << c.px << "," << c.py << " to " << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;
}

} // namespace
