/*
 * Drives a MapCanvas with scripted mouse events, then reads back its painted pixels, its
 * presenter's lines and selection, and the positions of its devices. The Canvas fixture builds
 * options, language, tree facade and presenter in member order around an 800 x 600 canvas holding
 * two devices. Each test adds lines, groups or nodes through the presenter or facade before it
 * sends events. PaintCounter, installed as an event filter, records what each step repaints, so
 * tests can require that only a line's strip, or only the shown part of a scrolled map, is
 * painted. Colours are compared with pure red, blue and white.
 */
#include "views/MapCanvas.h"

#include "common/LCLanguage.h"
#include "common/LCOptions.h"
#include "model/LNDevice.h"
#include "model/LNGroup.h"
#include "model/LNTreeInterface.h"
#include "project/LNConnector.h"
#include "views/LNMapPresenter.h"
#include "views/QtTextMeasurer.h"
#include "TempDir.h"
#include "qt/MouseScript.h"
#include "qt/QtApplication.h"
#include "support/MapElements.h"

#include <gtest/gtest.h>

#include <QPaintEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <memory>
#include <string>

namespace {

// Counts a widget's paints and the area they covered.
class PaintCounter final : public QObject
{
public:
    int paints = 0;
    QRect area;
    void reset()
    {
        // Tests call this before each step, so the count and area cover only what that step
        // caused.
        paints = 0;
        area = QRect();
    }
    // Returning false lets every event, paints included, still reach the widget. Each paint's
    // rectangle is united into area, so after several paints area is their bounding box.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            area |= static_cast<QPaintEvent*>(event)->rect();
        }
        return false;
    }
};

// An 800 x 600 canvas on the network root with devices at (100, 100) and
// (300, 100).
struct Canvas : ::testing::Test
{
    // Members are built in declaration order: dir exists before options reads its path, options
    // before language, and both before facade takes their addresses. The presenter is made in the
    // body because it needs the finished canvas and facade.
    Canvas() : options(dir.path()), language(options), facade(nullptr, &options, &language)
    {
        canvas.resize(800, 600);
        presenter = std::make_unique<LNMapPresenter>(&facade, &canvas);
        canvas.setPresenter(presenter.get());
        presenter->reset();
        left = addDevice("left", 100, 100);
        right = addDevice("right", 300, 100);
        // Keeps only the latest status text, which the grid test compares.
        canvas.onStatus = [this](const QString& text) { status = text; };
    }

    LNDevice* addDevice(const std::string& name, int x, int y, LNGroup* group = nullptr)
    {
        return placeDevice(facade, name, x, y, group);
    }

    void press(Qt::MouseButton b, QPoint at) { mouse.press(b, at); }
    void move(QPoint at) { mouse.move(at); }
    void click(Qt::MouseButton b, QPoint at) { mouse.click(b, at); }
    void doubleClick(Qt::MouseButton b, QPoint at) { mouse.doubleClick(b, at); }
    void gesture(Qt::MouseButton b, QPoint from, QPoint to) { mouse.gesture(b, from, to); }

    QApplication& app = testApplication();  // before the canvas
    TempDir dir;
    LCOptions options;
    LCLanguage language;
    LNTreeInterface facade;
    MapCanvas canvas;
    // Events sent straight to the canvas, as the window system delivers them.
    MouseScript mouse{&canvas};
    // Declared after canvas, so it is destroyed before the canvas that points to it.
    std::unique_ptr<LNMapPresenter> presenter;
    LNDevice* left = nullptr;
    LNDevice* right = nullptr;
    QString status;
};

// The 32-pixel icons have their centres 16 pixels in, so the line runs from (116, 116) to (316,
// 116) and x = 216 is its midpoint. Once selected, the line covers rows 115 to 117 in blue.
TEST_F(Canvas, ARightClickSelectsTheLineInBlue)
{
    presenter->connectors().append(std::make_unique<LNConnector>(left, right));
    QImage map = canvas.grab().toImage();
    EXPECT_EQ(map.pixelColor(216, 116), QColor(255, 0, 0));
    click(Qt::RightButton, QPoint(216, 116));
    map = canvas.grab().toImage();
    for (int y : {115, 116, 117})
        EXPECT_EQ(map.pixelColor(216, y), QColor(0, 0, 255)) << y;
    EXPECT_TRUE(presenter->selectedConnector());
}

TEST_F(Canvas, HoverWidensTheLineUnderThePointerRepaintingOnlyThatLine)
{
    presenter->connectors().append(std::make_unique<LNConnector>(left, right));
    PaintCounter counter;
    canvas.installEventFilter(&counter);
    canvas.show();
    // Waits up to 10 seconds for the first real paint, so the counter starts from a settled
    // widget.
    ASSERT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }, 10000));
    QImage map = canvas.grab().toImage();
    EXPECT_EQ(map.pixelColor(216, 116), QColor(255, 0, 0));
    EXPECT_EQ(map.pixelColor(216, 117), QColor(255, 255, 255));

    // A move over nothing asks for no paint: the one that follows, onto the
    // line, repaints the line's strip alone.
    counter.reset();
    // The detour to (216, 300) first puts the pointer over empty space. Then (216, 118), two
    // pixels below the line, is close enough to hover it.
    move(QPoint(216, 300));
    move(QPoint(216, 118));
    ASSERT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }, 10000));
    // The repaint must lie inside x 100..339, y 100..139, the band around the line, and not cover
    // the whole 800 x 600 canvas.
    EXPECT_TRUE(QRect(100, 100, 240, 40).contains(counter.area)) << counter.area.x() << "," << counter.area.y() << " "
                                                                  << counter.area.width() << "x" << counter.area.height();
    map = canvas.grab().toImage();
    EXPECT_EQ(map.pixelColor(216, 116), QColor(255, 0, 0));
    // Widening adds a row on one side or the other, so either neighbour may turn red.
    EXPECT_TRUE(map.pixelColor(216, 115) == QColor(255, 0, 0) || map.pixelColor(216, 117) == QColor(255, 0, 0));

    // Off it again: one pixel wide once more.
    counter.reset();
    move(QPoint(216, 300));
    ASSERT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }, 10000));
    map = canvas.grab().toImage();
    EXPECT_EQ(map.pixelColor(216, 116), QColor(255, 0, 0));
    EXPECT_EQ(map.pixelColor(216, 115), QColor(255, 255, 255));
    EXPECT_EQ(map.pixelColor(216, 117), QColor(255, 255, 255));
    canvas.removeEventFilter(&counter);
}

TEST_F(Canvas, TheMapSizeIsKeptWithinWhatItMayBe)
{
    // A width one over the limit is cut to kMaxSide, and a zero height is raised to 1.
    canvas.setMapSize(MapCanvas::kMaxSide + 1, 0);
    EXPECT_EQ(canvas.size(), QSize(MapCanvas::kMaxSide, 1));
    canvas.setMapSize(3000, 2000);
    EXPECT_EQ(canvas.size(), QSize(3000, 2000));
}

// A map of the largest size in a scroller, as the main window holds it: a
// grab far into it shows the elements there, and only the part shown is
// painted.
TEST(BigMap, AGrabFarIntoTheLargestMapShowsTheElementsThere)
{
    testApplication();
    TempDir dir;
    LCOptions options(dir.path());
    LCLanguage language(options);
    LNTreeInterface facade(nullptr, &options, &language);
    QScrollArea scroller;
    // Made with new because the scroll area takes ownership in setWidget. The presenter, declared
    // later, is destroyed before the scroller and its canvas.
    auto* canvas = new MapCanvas;
    LNMapPresenter presenter(&facade, canvas);
    canvas->setPresenter(&presenter);
    canvas->setMapSize(MapCanvas::kMaxSide, MapCanvas::kMaxSide);
    scroller.setWidget(canvas);
    scroller.resize(400, 300);
    presenter.reset();
    // Scroll offsets of far - 50 put canvas point (far, far) at viewport (50, 50). So a shows at x
    // 50..81, and b, 200 further right, shows at 250..281.
    const int far = MapCanvas::kMaxSide - 1000;
    LNDevice* a = placeDevice(facade, "a", far, far);
    LNDevice* b = placeDevice(facade, "b", far + 200, far);
    // near lies far outside the shown part. A paint that reached it would push area beyond the
    // viewport rectangle checked below.
    LNDevice* near = placeDevice(facade, "near", 100, 100);
    ASSERT_TRUE(a && b && near);
    presenter.connectors().append(std::make_unique<LNConnector>(a, b));
    PaintCounter counter;
    canvas->installEventFilter(&counter);
    scroller.show();
    scroller.horizontalScrollBar()->setValue(far - 50);
    scroller.verticalScrollBar()->setValue(far - 50);
    ASSERT_EQ(canvas->pos(), QPoint(50 - far, 50 - far));

    counter.reset();
    // The grab paints at once, so the counter, reset just before, sees only that paint.
    const QImage shown = scroller.viewport()->grab().toImage();
    ASSERT_GT(counter.paints, 0);
    EXPECT_TRUE(QRect(QPoint(far - 50, far - 50), scroller.viewport()->size()).contains(counter.area))
        << counter.area.x() << "," << counter.area.y() << " " << counter.area.width() << "x" << counter.area.height();
    // The line between the two icons' centres, in red.
    EXPECT_EQ(shown.pixelColor(166, 66), QColor(255, 0, 0));
    // Both icons, their captions below them.
    for (int left : {50, 250}) {
        bool icon = false;
        bool caption = false;
        // Any non-white pixel in the 32 x 32 block counts as the icon.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                icon = icon || shown.pixelColor(left + x, 50 + y) != QColor(255, 255, 255);
        // Rows 86..109 lie below the icon's last row, 81. Columns left - 17 to left + 48 form a
        // 66-wide band centred on the icon.
        for (int y = 86; y < 110; ++y)
            for (int x = -17; x < 49; ++x)
                caption = caption || shown.pixelColor(left + x, y) != QColor(255, 255, 255);
        EXPECT_TRUE(icon) << left;
        EXPECT_TRUE(caption) << left;
    }
    canvas->removeEventFilter(&counter);
}

// Both drag directions must give the same band. Left's reference x of 110 sits on the band's lower
// edge and is taken; right's x of 310 sits on the upper edge and is left out.
TEST_F(Canvas, ABandEitherWaySelectsTheSameLowerEdgeInUpperOut)
{
    // Reference points: (110, 110) and (310, 110).
    for (auto [from, to] : {std::pair{QPoint(110, 50), QPoint(310, 200)}, std::pair{QPoint(310, 200), QPoint(110, 50)}}) {
        gesture(Qt::LeftButton, from, to);
        EXPECT_TRUE(left->selected());
        EXPECT_FALSE(right->selected());
    }
}

TEST_F(Canvas, PressingOneOfABandsSelectionDragsAllAPlainClickKeepsOnlyIt)
{
    // The band (50, 50)..(400, 200) covers both reference points.
    gesture(Qt::LeftButton, QPoint(50, 50), QPoint(400, 200));
    ASSERT_TRUE(left->selected() && right->selected());
    // Pressing at (110, 110) inside left and releasing at (130, 140) moves both devices by (20,
    // 30): left goes from (100, 100) to (120, 130), and right from (300, 100) to (320, 130).
    gesture(Qt::LeftButton, QPoint(110, 110), QPoint(130, 140));
    EXPECT_EQ(left->xpos(), 120);
    EXPECT_EQ(left->ypos(), 130);
    EXPECT_EQ(right->xpos(), 320);
    EXPECT_EQ(right->ypos(), 130);
    EXPECT_TRUE(left->selected() && right->selected());

    // (130, 140) now lies in left's moved icon, so a plain click there drops right from the
    // selection.
    click(Qt::LeftButton, QPoint(130, 140));
    EXPECT_TRUE(left->selected());
    EXPECT_FALSE(right->selected());
}

TEST_F(Canvas, TheMiddleButtonIsIgnoredWithoutMiddleButtonLines)
{
    // Nothing is selected and no map drag starts.
    click(Qt::MiddleButton, QPoint(110, 110));
    EXPECT_EQ(presenter->selectedId(), 0);
    EXPECT_FALSE(left->selected());
    EXPECT_FALSE(canvas.mapDragging);
}

TEST_F(Canvas, AlignedMovesAndPressesAreSnappedHalvesToEven)
{
    presenter->alignToGrid(true);
    move(QPoint(24, 35));
    // The expected values fit snapping to multiples of 10 with halves going to even: 24 goes to
    // 20, and 35, three and a half tens, goes up to 40.
    EXPECT_EQ(status, "X = 20; Y = 40;");
    // (23, 47) rounds plainly to (20, 50). In (25, 45), both 2.5 and 4.5 tens go down to the even
    // 2 and 4, giving (20, 40).
    for (auto [in, out] : {std::pair{QPoint(23, 47), QPoint(20, 50)}, std::pair{QPoint(25, 45), QPoint(20, 40)}}) {
        click(Qt::LeftButton, in);
        EXPECT_EQ(QPoint(canvas.mapClickX, canvas.mapClickY), out);
    }
}

TEST_F(Canvas, ADoubleClickOnADeviceOpensItsPropertiesAndTheNextPressDragsNothing)
{
    // Counts the callbacks; the lambda also checks that the element it gets is left.
    int opened = 0;
    canvas.onDeviceProperties = [&](LNElement* e) {
        EXPECT_EQ(e, left);
        ++opened;
    };
    click(Qt::LeftButton, QPoint(110, 110));
    // A single click comes first, as in a real double click, and the callback must still fire only
    // once.
    doubleClick(Qt::LeftButton, QPoint(110, 110));
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(canvas.mapDoubleClicked);
    // A move after the double click must not drag left, which stays at (100, 100).
    move(QPoint(150, 150));
    EXPECT_EQ(left->xpos(), 100);
    EXPECT_EQ(left->ypos(), 100);
}

TEST_F(Canvas, TheLineToolJoinsDevicesButNeverAGroup)
{
    canvas.connectorMode = true;
    gesture(Qt::LeftButton, QPoint(110, 110), QPoint(310, 110));
    EXPECT_EQ(presenter->connectors().size(), 1u);
    // The same drag again adds a second line between the same pair, so each device ends up with
    // two connections.
    gesture(Qt::LeftButton, QPoint(110, 110), QPoint(310, 110));
    EXPECT_EQ(presenter->connectors().size(), 2u);
    EXPECT_EQ(left->cnnCount(), 2);
    EXPECT_EQ(right->cnnCount(), 2);

    // Groups lie on a map of groups: the tool joins none of them, neither to
    // another group nor to a node.
    presenter->reset();
    LNGroup* a = placeGroup(facade, "A", 100, 100);
    LNGroup* b = placeGroup(facade, "B", 300, 100);
    ASSERT_TRUE(a && b);
    // Adds a node at (500, 300) under element 1. The later drag to (512, 312) lands on it.
    facade.insertNode(0, 500, 300, facade.findById(1));
    gesture(Qt::LeftButton, QPoint(110, 110), QPoint(310, 110));
    gesture(Qt::LeftButton, QPoint(110, 110), QPoint(512, 312));
    EXPECT_TRUE(presenter->connectors().empty());
}

TEST_F(Canvas, DraggingALineInsertsANodeThatFollows)
{
    presenter->connectors().append(std::make_unique<LNConnector>(left, right));
    presenter->composeMap();
    // Drags from the line's midpoint 84 pixels down. The new node ends at (200, 184), 16 pixels up
    // and left of the release point (216, 200).
    gesture(Qt::LeftButton, QPoint(216, 116), QPoint(216, 200));
    ASSERT_EQ(presenter->connectors().size(), 2u);
    // The first line now ends at the node, which joins both halves, so it has two connections.
    LNElement* node = (*presenter->connectors().begin())->second();
    ASSERT_EQ(node->kind(), ElementNode);
    EXPECT_EQ(node->xpos(), 200);
    EXPECT_EQ(node->ypos(), 184);
    EXPECT_EQ(static_cast<LNDevice*>(node)->cnnCount(), 2);
}

TEST_F(Canvas, ALineToolSplitReleasedOnEmptySpaceLeavesNoNode)
{
    LNConnector* line = nullptr;
    {
        // A raw pointer is kept after ownership moves into the list, to check that the same line
        // object survives.
        auto c = std::make_unique<LNConnector>(left, right);
        line = c.get();
        presenter->connectors().append(std::move(c));
    }
    presenter->composeMap();
    canvas.connectorMode = true;
    // Releases on empty space at (216, 400).
    gesture(Qt::LeftButton, QPoint(216, 116), QPoint(216, 400));
    ASSERT_EQ(presenter->connectors().size(), 1u);
    EXPECT_EQ(*presenter->connectors().begin(), line);
    EXPECT_FALSE(line->selected());
    int nodes = 0;
    // Walks element 1's children and counts the nodes among them.
    for (LNElement* e = facade.firstChild(facade.elementById(1)); e; e = facade.nextChild())
        nodes += e->kind() == ElementNode;
    EXPECT_EQ(nodes, 0);
}

TEST_F(Canvas, AligningMovesElementsOntoTheGrid)
{
    left->setPosition(29, 17);
    presenter->alignToGrid(true);
    EXPECT_EQ(left->xpos(), 34);
    EXPECT_EQ(left->ypos(), 14);
    EXPECT_TRUE(presenter->gridShown());
    EXPECT_TRUE(presenter->snapToGrid());
}

} // namespace

namespace {

// The lowest row under (x, from) .. (x + width, height) with ink on it; -1
// when all of it is white.
int lowestInk(const QImage& map, int x, int width, int from)
{
    // Keeps overwriting lowest while scanning down, so the result is the last inked row. The
    // columns scanned are x to x + width - 1.
    int lowest = -1;
    for (int y = from; y < map.height(); ++y)
        for (int dx = 0; dx < width; ++dx)
            if (map.pixelColor(x + dx, y) != QColor(255, 255, 255))
                lowest = y;
    return lowest;
}

} // namespace

// A long name without spaces takes a few caption lines below its icon, not
// a column down the map; a name of two words shows both lines.
TEST_F(Canvas, ALongNameTakesAFewCaptionLinesOnly)
{
    // The limits are given in lines of the map font, so they follow whatever font the platform
    // supplies.
    const int line = QFontMetrics(QtTextMeasurer::mapFont()).lineSpacing();
    LNDevice* longName = addDevice(std::string(1000, 'w'), 500, 100);
    LNDevice* twoLines = addDevice("Accounting Workstation", 650, 100);
    ASSERT_TRUE(longName && twoLines);
    const QImage map = canvas.grab().toImage();

    // Scans columns 483..548 around the icon at x 500, from row 140, below the icon's rows
    // 100..131. The lowest ink must be more than two lines below 135 and no more than four lines
    // plus 3 pixels below it.
    const int longEnd = lowestInk(map, 500 - 17, 66, 140);
    EXPECT_GT(longEnd, 135 + 2 * line);
    EXPECT_LE(longEnd, 135 + 4 * line + 3) << "lines of " << line << " pixels";
    // The two-word name must reach past one line and stay within three lines plus 3 pixels.
    const int shortEnd = lowestInk(map, 650 - 17, 66, 140);
    EXPECT_GT(shortEnd, 135 + line);
    EXPECT_LE(shortEnd, 135 + 3 * line + 3);
    // The name itself stays whole.
    EXPECT_EQ(longName->name(), std::string(1000, 'w'));
}
