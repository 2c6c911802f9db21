#include "support/MainWindowFixture.h"

#include "RunCommand.h"
#include "platform/SystemTime.h"
#include "model/LNDevice.h"
#include "model/LNEnums.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"
#include "model/LNTreeInterface.h"
#include "project/LNConnector.h"
#include "qt/MouseScript.h"
#include "views/LNMapPresenter.h"
#include "views/MapCanvas.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

// The map view of the group "Office" with devices a at (100, 100) and b at
// (300, 100), and the group itself at (200, 300) on the network root.
struct MapWindow : ::testing::Test
{
    MapWindow()
    {
        f.make();
        office = f.addGroup("Office");
        office->setPosition(200, 300);
        a = f.addDevice(office, "a", "10.0.0.1");
        a->setPosition(100, 100);
        b = f.addDevice(office, "b", "10.0.0.2");
        b->setPosition(300, 100);
        f.rebuild();
        map = f.window().mapPresenter();
        canvas = f.window().findChild<MapCanvas*>("pbxMap");
        mouse = std::make_unique<MouseScript>(canvas);
        f.selectNode(a->id());
        EXPECT_TRUE(f.trigger("miViewMap"));
        click(Qt::LeftButton, 700, 500);
    }

    // The map has been painted (as the event loop would) before the user acts.
    void click(Qt::MouseButton button, int x, int y)
    {
        QApplication::processEvents();
        mouse->click(button, QPoint(x, y));
    }
    void gesture(Qt::MouseButton button, QPoint from, QPoint to)
    {
        QApplication::processEvents();
        mouse->gesture(button, from, to);
    }

    LNConnector* line(LNElement* from, LNElement* to)
    {
        auto c = std::make_unique<LNConnector>(from, to);
        LNConnector* made = c.get();
        map->connectors().append(std::move(c));
        for (LNElement* end : {from, to})
            if (end->kind() != ElementGroup)
                static_cast<LNDevice*>(end)->setCnnCount(static_cast<LNDevice*>(end)->cnnCount() + 1);
        return made;
    }

    LNElement* named(const std::string& name) const
    {
        LNTreeInterface* facade = f.window().treeInterface();
        for (auto it = facade->tree()->begin(); it != facade->tree()->end(); ++it) {
            LNElement* e = *it;
            if ((e->kind() == ElementGroup && static_cast<LNGroup*>(e)->name() == name) ||
                (e->kind() == ElementDevice && static_cast<LNDevice*>(e)->name() == name))
                return e;
        }
        return nullptr;
    }

    std::vector<LNElement*> nodesOf(LNGroup* group) const
    {
        std::vector<LNElement*> nodes;
        LNTreeInterface* facade = f.window().treeInterface();
        for (LNElement* e = facade->firstChild(group); e; e = facade->nextChild())
            if (e->kind() == ElementNode)
                nodes.push_back(e);
        return nodes;
    }

    // "first-second" ids of every line, in list order.
    std::vector<std::string> lineEnds() const
    {
        std::vector<std::string> ends;
        for (const LNConnector* c : map->connectors())
            ends.push_back(std::to_string(c->first()->id()) + "-" + std::to_string(c->second()->id()));
        return ends;
    }

    std::string label(const char* name) const { return f.window().findChild<QLabel*>(name)->text().toStdString(); }

    MainWindowFixture f;
    LNGroup* office = nullptr;
    LNDevice* a = nullptr;
    LNDevice* b = nullptr;
    LNMapPresenter* map = nullptr;
    MapCanvas* canvas = nullptr;
    std::unique_ptr<MouseScript> mouse;
};

std::string xpath(const std::string& file, const std::string& query)
{
    const CommandResult r = runCommand("xmllint --xpath " + shellQuote(query) + " " + shellQuote(file));
    EXPECT_EQ(r.status, 0) << query << ": " << r.output;
    const auto end = r.output.find_last_not_of(" \n");
    return end == std::string::npos ? std::string() : r.output.substr(0, end + 1);
}

TEST_F(MapWindow, TheCanvasShowsTheGroupAndItsLines)
{
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(map->shownGroupId(), office->id());
    EXPECT_EQ(label("lblPath"), "\\ Office");
    line(a, b);
    const QImage shown = canvas->grab().toImage();
    EXPECT_EQ(shown.size(), QSize(2000, 1500));
    EXPECT_EQ(shown.pixelColor(216, 116), QColor(255, 0, 0));
    EXPECT_EQ(shown.pixelColor(700, 500), QColor(255, 255, 255));
}

TEST_F(MapWindow, DeviceButtonsAddTheirKindWhereTheMapWasLastPressed)
{
    const struct
    {
        const char* button;
        int type;
        QPoint at;
    } cases[] = {{"tiWorkstationM", 0, {400, 300}}, {"tiServerM", 3, {500, 320}}, {"tiModemM", 8, {600, 340}},
                 {"tiSatelliteM", 13, {700, 360}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        click(Qt::LeftButton, c.at.x(), c.at.y());
        f.dialogs.acceptDevice(c.button, "10.0.0.9");
        ASSERT_TRUE(f.trigger(c.button));
        const auto* added = static_cast<const LNDevice*>(named(c.button));
        ASSERT_NE(added, nullptr);
        ASSERT_EQ(added->kind(), ElementDevice);
        EXPECT_EQ(QPoint(added->xpos(), added->ypos()), c.at);
        EXPECT_EQ(added->devType(), c.type);
        EXPECT_EQ(f.window().treeInterface()->parentOf(added), office);
    }
    EXPECT_EQ(label("lblNodesCount"), "6");
}

TEST_F(MapWindow, EnteringAGroupAndBackAndTheGroupButton)
{
    ASSERT_TRUE(f.trigger("tmiPathBack"));
    EXPECT_EQ(map->shownGroupId(), 1);
    EXPECT_EQ(label("lblPath"), "");
    EXPECT_FALSE(f.action("tmiPathBack")->isEnabled());

    click(Qt::LeftButton, 640, 420);
    f.dialogs.acceptGroup("Lab");
    ASSERT_TRUE(f.trigger("tiGroupM"));
    const LNElement* lab = named("Lab");
    ASSERT_NE(lab, nullptr);
    EXPECT_EQ(f.window().treeInterface()->parentOf(lab)->id(), 1);
    EXPECT_EQ(QPoint(lab->xpos(), lab->ypos()), QPoint(640, 420));

    mouse->doubleClick(Qt::LeftButton, QPoint(210, 310));
    EXPECT_EQ(map->shownGroupId(), office->id());
    EXPECT_EQ(label("lblPath"), "\\ Office");
    EXPECT_TRUE(f.action("tmiPathBack")->isEnabled());
    EXPECT_EQ(f.dialogs.asked(), std::vector<std::string>{"newGroup"});
}

// The status bar shows what belongs to the view shown: the map's path and
// the pointer's place go with the map, and come back with it.
TEST_F(MapWindow, TheTreeViewShowsNoneOfTheMapsStatus)
{
    mouse->move(QPoint(150, 170));
    ASSERT_EQ(label("lblStatus"), "X = 150; Y = 170;");
    ASSERT_EQ(label("lblPath"), "\\ Office");

    ASSERT_TRUE(f.trigger("miViewTree"));
    EXPECT_EQ(label("lblPath"), "");
    EXPECT_EQ(label("lblStatus"), "");

    ASSERT_TRUE(f.trigger("miViewMap"));
    EXPECT_EQ(label("lblPath"), "\\ Office");
}

TEST_F(MapWindow, ADoubleClickedDeviceOpensItsDialogAndMovesShowThePoint)
{
    f.dialogs.answerEdit(LNElementDialogs::NotAccepted);
    mouse->doubleClick(Qt::LeftButton, QPoint(110, 110));
    EXPECT_EQ(f.dialogs.asked(), std::vector<std::string>{"editDevice"});
    mouse->move(QPoint(150, 170));
    EXPECT_EQ(QPoint(a->xpos(), a->ypos()), QPoint(100, 100));
    EXPECT_EQ(label("lblStatus"), "X = 150; Y = 170;");
}

TEST_F(MapWindow, TheLineToolAndTheArrow)
{
    ASSERT_TRUE(f.trigger("tmiConnectorAdd"));
    EXPECT_TRUE(f.action("miMapConnectorAdd")->isChecked());
    EXPECT_FALSE(f.action("miMapArrow")->isChecked() || f.action("tmiArrow")->isChecked());
    gesture(Qt::LeftButton, QPoint(110, 110), QPoint(310, 110));
    ASSERT_EQ(lineEnds(), std::vector<std::string>{std::to_string(a->id()) + "-" + std::to_string(b->id())});

    ASSERT_TRUE(f.trigger("miMapArrow"));
    EXPECT_TRUE(f.action("tmiArrow")->isChecked());
    EXPECT_FALSE(f.action("miMapConnectorAdd")->isChecked() || f.action("tmiConnectorAdd")->isChecked());
    gesture(Qt::LeftButton, QPoint(110, 110), QPoint(310, 210));
    EXPECT_EQ(map->connectors().size(), 1u);
    EXPECT_EQ(QPoint(a->xpos(), a->ypos()), QPoint(300, 200));
}

// A line drawn between two groups was silently not drawn: it is still not
// drawn, and a message says why. A line between two devices still is.
TEST_F(MapWindow, ALineToAGroupIsRefusedWithTheReason)
{
    LNGroup* lab = f.addGroup("Lab");
    lab->setPosition(500, 300);
    f.rebuild();
    ASSERT_TRUE(f.trigger("tmiPathBack"));
    ASSERT_TRUE(f.trigger("tmiConnectorAdd"));
    gesture(Qt::LeftButton, QPoint(210, 310), QPoint(510, 310));
    EXPECT_TRUE(map->connectors().empty());
    const auto said = f.prompts.shown("message");
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].text, LNMapPresenter::kGroupLineRefused);

    // Inside a group, from device to device: drawn, and nothing is said.
    mouse->doubleClick(Qt::LeftButton, QPoint(210, 310));
    ASSERT_EQ(map->shownGroupId(), office->id());
    gesture(Qt::LeftButton, QPoint(110, 110), QPoint(310, 110));
    EXPECT_EQ(map->connectors().size(), 1u);
    EXPECT_EQ(f.prompts.shown("message").size(), 1u);
}

TEST_F(MapWindow, AligningShowsTheGridAndHidingTheGridEndsAlignment)
{
    a->setPosition(29, 17);
    ASSERT_TRUE(f.trigger("tmiGridAlign"));
    for (const char* item : {"miMapGridAlign", "miMapGridShow", "tmiGridShow"})
        EXPECT_TRUE(f.action(item)->isChecked()) << item;
    EXPECT_EQ(QPoint(a->xpos(), a->ypos()), QPoint(34, 14));
    QImage shown = canvas->grab().toImage();
    EXPECT_EQ(shown.pixelColor(10, 10), QColor(0, 0, 0));
    EXPECT_EQ(shown.pixelColor(15, 15), QColor(255, 255, 255));
    mouse->move(QPoint(24, 35));
    EXPECT_EQ(label("lblStatus"), "X = 20; Y = 40;");

    ASSERT_TRUE(f.trigger("miMapGridShow"));
    for (const char* item : {"miMapGridAlign", "tmiGridAlign", "miMapGridShow", "tmiGridShow"})
        EXPECT_FALSE(f.action(item)->isChecked()) << item;
    EXPECT_FALSE(map->snapToGrid());
    EXPECT_FALSE(map->gridShown());
    mouse->move(QPoint(24, 35));
    EXPECT_EQ(label("lblStatus"), "X = 24; Y = 35;");
    shown = canvas->grab().toImage();
    EXPECT_EQ(shown.pixelColor(10, 10), QColor(255, 255, 255));
}

TEST_F(MapWindow, PopupRemoveTakesWhatIsSelectedWithItsLines)
{
    LNElement* node = *f.window().treeInterface()->insertNode(0, 200, 300, f.window().treeInterface()->find(office));
    LNDevice* c = f.addDevice(office, "c", "10.0.0.3");
    c->setPosition(500, 300);
    f.rebuild();
    line(a, b);
    line(a, node);
    line(node, c);
    const std::string ab = std::to_string(a->id()) + "-" + std::to_string(b->id());
    const std::string ac = std::to_string(a->id()) + "-" + std::to_string(c->id());

    // A map node with two lines leaves its neighbours joined.
    click(Qt::LeftButton, 216, 316);
    ASSERT_TRUE(map->isNodeSelected());
    ASSERT_TRUE(f.trigger("pmiMapRemove"));
    EXPECT_TRUE(nodesOf(office).empty());
    EXPECT_EQ(lineEnds(), (std::vector<std::string>{ab, ac}));

    // Nothing selected: the selected line goes.
    click(Qt::RightButton, 216, 116);
    f.window().findChild<QMenu*>("pmMap")->hide();
    ASSERT_TRUE(map->hasSelectedConnector());
    ASSERT_EQ(map->selectedElement(), nullptr);
    ASSERT_TRUE(f.trigger("pmiMapRemove"));
    EXPECT_EQ(lineEnds(), std::vector<std::string>{ac});
    EXPECT_EQ(a->cnnCount(), 1);
    EXPECT_EQ(b->cnnCount(), 0);

    // A device after Yes, with its last line.
    click(Qt::LeftButton, 510, 310);
    f.prompts.answer(true);
    ASSERT_TRUE(f.trigger("pmiMapRemove"));
    EXPECT_EQ(named("c"), nullptr);
    EXPECT_TRUE(map->connectors().empty());
    EXPECT_EQ(a->cnnCount(), 0);
    EXPECT_EQ(label("lblNodesCount"), "2");
}

TEST_F(MapWindow, RemovingAGroupWithLinesThenPaintingAndSaving)
{
    LNGroup* outer = f.addGroup("Outer");
    outer->setPosition(500, 300);
    const int outerId = outer->id();
    LNGroup* inner = f.addGroup("Inner", outer);
    LNDevice* c = f.addDevice(inner, "c", "10.0.0.3");
    LNDevice* d = f.addDevice(inner, "d", "10.0.0.4");
    LNElement* node = *f.window().treeInterface()->insertNode(0, 200, 300, f.window().treeInterface()->find(inner));
    f.rebuild();
    line(a, b);
    line(c, node);
    line(node, d);
    line(c, d);

    ASSERT_TRUE(f.trigger("tmiPathBack"));
    click(Qt::LeftButton, 510, 310);
    ASSERT_TRUE(map->isGroupSelected());
    f.prompts.answer(true);
    ASSERT_TRUE(f.trigger("pmiMapRemove"));
    EXPECT_EQ(f.window().treeInterface()->elementById(outerId), nullptr);
    EXPECT_EQ(lineEnds(), std::vector<std::string>{std::to_string(a->id()) + "-" + std::to_string(b->id())});

    mouse->doubleClick(Qt::LeftButton, QPoint(210, 310));
    ASSERT_EQ(map->shownGroupId(), office->id());
    EXPECT_EQ(canvas->grab().toImage().pixelColor(216, 116), QColor(255, 0, 0));
    const std::string file = f.dir.file("removed.xml");
    f.prompts.choose(file);
    ASSERT_TRUE(f.trigger("miFileSaveAs"));
    EXPECT_EQ(xpath(file, "count(//Connector)"), "1");
    EXPECT_EQ(xpath(file, "count(//Node)"), "0");
}

TEST_F(MapWindow, PropertiesOpenTheSelectedElementsDialogAndNothingWithoutOne)
{
    const struct
    {
        const char* name;
        QPoint press;
        bool root;
        std::vector<std::string> asked;
    } cases[] = {{"nothing", {700, 500}, false, {}},
                 {"device", {110, 110}, false, {"editDevice"}},
                 {"group", {210, 310}, true, {"editGroup"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.root) {
            ASSERT_TRUE(f.trigger("tmiPathBack"));
        }
        f.dialogs.answerEdit(LNElementDialogs::NotAccepted);
        const std::size_t before = f.dialogs.asked().size();
        click(Qt::LeftButton, c.press.x(), c.press.y());
        f.action("pmiMapProp")->trigger();
        const std::vector<std::string> asked(f.dialogs.asked().begin() + static_cast<long>(before),
                                             f.dialogs.asked().end());
        EXPECT_EQ(asked, c.asked);
    }
}

// The pop-up is up as soon as the right button goes down, like the tree's
// and the lists' menus, stays up when the button comes up, and does so for
// every click, on an element or on empty ground. Clicks go through the
// window system's queue, as a user's do.
TEST_F(MapWindow, EveryRightPressOpensTheMapPopup)
{
    auto* popup = f.window().findChild<QMenu*>("pmMap");
    ASSERT_NE(popup, nullptr);
    QApplication::processEvents();
    const struct
    {
        QPoint at;
        bool element;
    } places[] = {{{110, 110}, true}, {{700, 500}, false}, {{310, 110}, true}, {{900, 200}, false}};
    for (int round = 0; round < 12; ++round) {
        const auto& place = places[round % 4];
        SCOPED_TRACE(round);
        QTest::mousePress(canvas, Qt::RightButton, Qt::NoModifier, place.at);
        ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }, 5000)) << "no menu on the press";
        EXPECT_EQ(QApplication::activePopupWidget(), popup);
        EXPECT_EQ(f.action("pmiMapRemove")->isVisible(), place.element);
        EXPECT_EQ(f.action("pmiMapProp")->isVisible(), place.element);
        QTest::mouseRelease(canvas, Qt::RightButton, Qt::NoModifier, place.at);
        QApplication::processEvents();
        EXPECT_TRUE(popup->isVisible()) << "the release shut the menu";
        EXPECT_FALSE(canvas->mapRightHeld);
        QTest::keyClick(popup, Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !popup->isVisible(); }, 5000));
    }
}

// A user's click on a toolbar button.
void clickButtonOf(QAction* action)
{
    ASSERT_NE(action, nullptr);
    QToolButton* button = nullptr;
    for (QObject* o : action->associatedObjects())
        if (auto* b = qobject_cast<QToolButton*>(o); b && b->isVisible())
            button = b;
    if (!button)
        for (QObject* o : action->associatedObjects())
            if (auto* bar = qobject_cast<QToolBar*>(o); bar && bar->isVisible())
                button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
    ASSERT_NE(button, nullptr) << action->objectName().toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
}

const char* const kDeviceButtons[] = {"tiWorkstationM", "tiServerM", "tiModemM", "tiSatelliteM"};

// A device picked inside a group is not picked any more at the group Back
// leads to: the commands there are those of the network root, which takes
// groups and no devices.
TEST_F(MapWindow, BackLeavesNothingSelectedAndTheCommandsFollowTheGroupShown)
{
    click(Qt::LeftButton, 110, 110);
    ASSERT_TRUE(map->isDeviceSelected());
    ASSERT_TRUE(f.action("tiWorkstationM")->isEnabled());

    clickButtonOf(f.action("tmiPathBack"));
    ASSERT_EQ(map->shownGroupId(), 1);
    EXPECT_EQ(map->selectedElement(), nullptr);
    EXPECT_FALSE(a->selected());
    for (const char* name : kDeviceButtons)
        EXPECT_FALSE(f.action(name)->isEnabled()) << name;
    EXPECT_FALSE(f.action("miDeviceAdd")->isEnabled());
    EXPECT_FALSE(f.action("miDeviceProp")->isEnabled());
    EXPECT_TRUE(f.action("tiGroupM")->isEnabled());
    EXPECT_TRUE(f.action("miGroupAdd")->isEnabled());

    // What the map's pop-up offers follows too.
    auto* popup = f.window().findChild<QMenu*>("pmMap");
    QTest::mousePress(canvas, Qt::RightButton, Qt::NoModifier, QPoint(900, 900));
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }, 5000));
    EXPECT_FALSE(f.action("pmiMapDeviceAdd")->isVisible());
    EXPECT_FALSE(f.action("pmiMapRemove")->isVisible());
    EXPECT_TRUE(f.action("pmiMapGroupAdd")->isVisible());
    QTest::keyClick(popup, Qt::Key_Escape);

    // Network > Add group puts the group under the root.
    f.dialogs.acceptGroup("Lab");
    ASSERT_TRUE(f.trigger("miGroupAdd"));
    const LNElement* lab = named("Lab");
    ASSERT_NE(lab, nullptr);
    EXPECT_EQ(f.window().treeInterface()->parentOf(lab)->id(), 1);
    EXPECT_EQ(f.dialogs.asked(), std::vector<std::string>{"newGroup"});
}

// A double click that enters a group ends there: its second press, still
// held, picked the device lying at the same spot inside the group and the
// move that followed dragged it away, unasked.
TEST_F(MapWindow, TheDoubleClickThatEntersAGroupPicksAndMovesNothingInside)
{
    a->setPosition(200, 300);
    ASSERT_TRUE(f.trigger("tmiPathBack"));
    click(Qt::LeftButton, 700, 500);
    mouse->click(Qt::LeftButton, QPoint(210, 310));
    mouse->send(QEvent::MouseButtonDblClick, Qt::LeftButton, QPoint(210, 310));
    ASSERT_EQ(map->shownGroupId(), office->id());
    mouse->send(QEvent::MouseMove, Qt::LeftButton, QPoint(400, 420));
    mouse->release(Qt::LeftButton, QPoint(400, 420));
    EXPECT_EQ(QPoint(a->xpos(), a->ypos()), QPoint(200, 300));
    EXPECT_EQ(map->selectedElement(), nullptr);
    EXPECT_FALSE(a->selected());
    EXPECT_FALSE(f.action("pmiMapRemove")->isEnabled() && f.action("pmiMapRemove")->isVisible());
    EXPECT_FALSE(f.action("miDeviceRemove")->isEnabled());
}

// Enter on a group entered it but did not repaint: the canvas went on
// showing the group above until the next click, and that click hit an
// element of the group now shown, hidden under the old picture.
TEST_F(MapWindow, EnterOnAGroupShowsItsInsideAtOnce)
{
    ASSERT_TRUE(f.trigger("tmiPathBack"));
    click(Qt::LeftButton, 210, 310);
    ASSERT_EQ(map->selectedElement(), office);
    // The part of the canvas the window shows, as its screen holds it, and
    // as the canvas would draw it now.
    // (Entering may scroll the map: the part shown is taken anew each time.)
    const auto shown = [&] { return canvas->visibleRegion().boundingRect(); };
    ASSERT_FALSE(shown().isEmpty());
    const auto onScreen = [&] {
        const QImage screen =
            f.window().screen()->grabWindow(f.window().winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QPoint at = canvas->mapTo(&f.window(), shown().topLeft());
        return screen.copy(QRect(at, shown().size()));
    };
    const auto drawnNow = [&] { return canvas->grab(shown()).toImage().convertToFormat(QImage::Format_RGB32); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return onScreen() == drawnNow(); }, 5000));
    const QImage outside = onScreen();

    QTest::keyClick(canvas, Qt::Key_Return);
    ASSERT_EQ(map->shownGroupId(), office->id());
    EXPECT_TRUE(QTest::qWaitFor([&] { return onScreen() == drawnNow(); }, 5000));
    EXPECT_NE(onScreen(), outside);
}

// A project file may hold a device right under the network root (an older
// program put one there): the root still takes groups, from the map and
// from the Network menu.
TEST_F(MapWindow, ADeviceUnderTheRootInAFileStillLetsTheUserAddGroups)
{
    const std::string file = f.dir.file("rooted.xml");
    f.dir.write("rooted.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<NetProject version=\"3\">\n"
                              "  <Group id=\"5\" xpos=\"14\" ypos=\"4\" name=\"Office\" descr=\"\" groupType=\"1\" />\n"
                              "  <Device id=\"6\" xpos=\"200\" ypos=\"300\" cnnCount=\"0\" devType=\"0\" name=\"stray\""
                              " autoResolve=\"0\" ipAddress=\"10.0.0.7\" descr=\"\" />\n"
                              "  <Connections />\n</NetProject>\n");
    f.prompts.answer(false);
    f.prompts.choose(file);
    ASSERT_TRUE(f.trigger("miFileOpen"));
    ASSERT_NE(named("stray"), nullptr);
    ASSERT_EQ(f.window().treeInterface()->parentOf(named("stray"))->id(), 1);

    f.selectNode(1);
    EXPECT_TRUE(f.action("miGroupAdd")->isEnabled());
    f.dialogs.acceptGroup("Lab");
    ASSERT_TRUE(f.trigger("miGroupAdd"));
    ASSERT_NE(named("Lab"), nullptr);
    EXPECT_EQ(f.window().treeInterface()->parentOf(named("Lab"))->id(), 1);

    ASSERT_TRUE(f.trigger("miViewMap"));
    click(Qt::LeftButton, 900, 900);
    EXPECT_TRUE(f.action("tiGroupM")->isEnabled());
    for (const char* name : kDeviceButtons)
        EXPECT_FALSE(f.action(name)->isEnabled()) << name;
}

// Whether some of the map's drawing shows at the element's icon in the
// scroller's viewport, as the user sees it.
bool iconInView(QScrollArea* scroller, MapCanvas* canvas, const LNElement* element)
{
    QWidget* viewport = scroller->viewport();
    const QRect icon(canvas->mapTo(viewport, QPoint(element->xpos(), element->ypos())), QSize(32, 32));
    if (!viewport->rect().contains(icon))
        return false;
    const QImage shown = viewport->grab().toImage();
    for (int y = icon.top(); y <= icon.bottom(); ++y)
        for (int x = icon.left(); x <= icon.right(); ++x)
            if (shown.pixelColor(x, y) != QColor(Qt::white))
                return true;
    return false;
}

// A map larger than its scroller: going back from a group scrolled to its
// far corner, and entering a group whose elements lie far from what the
// scroller shows, both show the group's elements.
TEST_F(MapWindow, BackAndEnteringShowTheGroupsElements)
{
    f.window().resize(900, 700);
    auto* scroller = f.window().findChild<QScrollArea*>("sbxMapScroller");
    LNDevice* far = f.addDevice(office, "far", "10.0.0.3");
    far->setPosition(1900, 1400);
    a->setPosition(1800, 1400);
    b->setPosition(1700, 1400);
    f.rebuild();
    QApplication::processEvents();
    ASSERT_LT(scroller->viewport()->width(), 1000);

    scroller->horizontalScrollBar()->setValue(scroller->horizontalScrollBar()->maximum());
    scroller->verticalScrollBar()->setValue(scroller->verticalScrollBar()->maximum());
    QApplication::processEvents();
    ASSERT_TRUE(iconInView(scroller, canvas, far));

    clickButtonOf(f.action("tmiPathBack"));
    ASSERT_EQ(map->shownGroupId(), 1);
    QApplication::processEvents();
    EXPECT_TRUE(iconInView(scroller, canvas, office));

    scroller->horizontalScrollBar()->setValue(0);
    scroller->verticalScrollBar()->setValue(0);
    QApplication::processEvents();
    mouse->doubleClick(Qt::LeftButton, QPoint(210, 310));
    ASSERT_EQ(map->shownGroupId(), office->id());
    QApplication::processEvents();
    EXPECT_TRUE(iconInView(scroller, canvas, far));

    // The map following the tree to a group whose elements lie far away.
    clickButtonOf(f.action("tmiPathBack"));
    scroller->horizontalScrollBar()->setValue(0);
    scroller->verticalScrollBar()->setValue(0);
    ASSERT_TRUE(f.trigger("miViewTree"));
    f.selectNode(far->id());
    ASSERT_TRUE(f.trigger("miViewMap"));
    ASSERT_EQ(map->shownGroupId(), office->id());
    QApplication::processEvents();
    EXPECT_TRUE(iconInView(scroller, canvas, far));
}

TEST_F(MapWindow, TheScrollerTellsThePresenterWhatItShows)
{
    f.window().resize(900, 700);
    QApplication::processEvents();
    const QWidget* viewport = f.window().findChild<QScrollArea*>("sbxMapScroller")->viewport();
    EXPECT_EQ(map->visibleSize(), viewport->size());
    EXPECT_GT(map->visibleSize().width(), 0);
}

// After a drag, a new line, a split and an undone split, the saved project
// holds the moved node and the lines in the order they came to be.
TEST_F(MapWindow, SavedMapKeepsPositionsAndLineOrder)
{
    LNDevice* c = f.addDevice(office, "c", "10.0.0.3");
    c->setPosition(100, 300);
    f.rebuild();
    line(a, b);
    canvas->repaint();

    // Drag c.
    gesture(Qt::LeftButton, QPoint(110, 310), QPoint(150, 330));
    ASSERT_EQ(QPoint(c->xpos(), c->ypos()), QPoint(140, 320));
    // A new line b - c.
    ASSERT_TRUE(f.trigger("tmiConnectorAdd"));
    gesture(Qt::LeftButton, QPoint(310, 110), QPoint(150, 330));
    // A split of a - b: its halves join through a node where it was dropped.
    ASSERT_TRUE(f.trigger("tmiArrow"));
    gesture(Qt::LeftButton, QPoint(216, 116), QPoint(216, 200));
    const std::vector<LNElement*> nodes = nodesOf(office);
    ASSERT_EQ(nodes.size(), 1u);
    const LNElement* node = nodes.front();
    EXPECT_EQ(QPoint(node->xpos(), node->ypos()), QPoint(200, 184));
    // A line-tool split of b - c released on empty space: the line is back, last.
    ASSERT_TRUE(f.trigger("tmiConnectorAdd"));
    const QPoint bc((316 + 156) / 2, (116 + 336) / 2);
    gesture(Qt::LeftButton, bc, QPoint(900, 900));
    ASSERT_EQ(nodesOf(office).size(), 1u);

    const std::string file = f.dir.file("map.xml");
    f.prompts.choose(file);
    ASSERT_TRUE(f.trigger("miFileSaveAs"));
    const std::string nodeAt = "//Node[@id='" + std::to_string(node->id()) + "']";
    EXPECT_EQ(xpath(file, "string(" + nodeAt + "/@xpos)"), "200");
    EXPECT_EQ(xpath(file, "string(" + nodeAt + "/@ypos)"), "184");
    const std::string cAt = "//Device[@id='" + std::to_string(c->id()) + "']";
    EXPECT_EQ(xpath(file, "string(" + cAt + "/@xpos)") + "," + xpath(file, "string(" + cAt + "/@ypos)"), "140,320");
    const auto id = [](const LNElement* e) { return std::to_string(e->id()); };
    const std::vector<std::string> expected = {id(a) + "-" + id(node), id(node) + "-" + id(b), id(b) + "-" + id(c)};
    ASSERT_EQ(xpath(file, "count(//Connector)"), std::to_string(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::string at = "(//Connector)[" + std::to_string(i + 1) + "]";
        EXPECT_EQ(xpath(file, "string(" + at + "/@devId1)") + "-" + xpath(file, "string(" + at + "/@devId2)"),
                  expected[i])
            << i;
    }
}

// The activity page's strip of a monitor with 5 green then 3 red checks.
struct StripWindow : MapWindow
{
    StripWindow()
    {
        monitor = f.addMonitor(a, "web");
        f.addMonitor(a, "mail");
        f.action("miViewTree")->trigger();
        f.selectNode(a->id());
        for (auto [color, count] : {std::pair{ColorGreen, 5}, std::pair{ColorRed, 3}})
            for (int i = 0; i < count; ++i) {
                monitor->changeResult([&](LNMonitor::Result& r) { r.color = color; });
                const auto when = std::chrono::system_clock::time_point() + std::chrono::hours(24 * 365 * 50) +
                                  std::chrono::minutes(minute);
                monitor->updateStatistics(platform::toLocalSystemTime(when), static_cast<std::uint32_t>(minute * 60000));
                ++minute;
            }
        strip = f.window().findChild<QWidget*>("imgALDiagram");
        strip->setFixedSize(100, 40);
        stripMouse = std::make_unique<MouseScript>(strip);
    }

    QColor pixel(int x, int y) const { return strip->grab().toImage().pixelColor(x, y); }

    LNMonitor* monitor = nullptr;
    QWidget* strip = nullptr;
    std::unique_ptr<MouseScript> stripMouse;
    int minute = 0;
};

TEST_F(StripWindow, TheSelectedMonitorsRunsAndAClickOnOne)
{
    f.selectRows({0});
    ASSERT_TRUE(f.trigger("tiActivityLog"));
    EXPECT_EQ(pixel(7, 7), QColor(136, 211, 136));
    EXPECT_EQ(pixel(56, 7), QColor(245, 245, 245));
    EXPECT_EQ(pixel(60, 7), QColor(254, 126, 126));
    const std::string pick = f.language.getText("MainSelectBlock");
    EXPECT_EQ(label("lblALFromTo"), pick);

    stripMouse->click(Qt::LeftButton, QPoint(62, 7));
    EXPECT_EQ(pixel(60, 7), QColor(255, 0, 0));
    EXPECT_NE(label("lblALFromTo"), pick);
    EXPECT_NE(label("lblALFromTo").find(" - "), std::string::npos);

    // Two rows: the strip lets go of the monitor and a click changes nothing.
    f.selectRows({0, 1});
    const QImage before = strip->grab().toImage();
    EXPECT_EQ(before.pixelColor(7, 7), QColor(245, 245, 245));
    const std::string range = label("lblALFromTo");
    stripMouse->click(Qt::LeftButton, QPoint(7, 7));
    EXPECT_EQ(strip->grab().toImage(), before);
    EXPECT_EQ(label("lblALFromTo"), range);
}

TEST_F(StripWindow, ClearingTheDiagramLeavesTheFramedBackground)
{
    f.selectRows({0});
    ASSERT_TRUE(f.trigger("tiActivityLog"));
    ASSERT_EQ(pixel(7, 7), QColor(136, 211, 136));
    ASSERT_TRUE(f.trigger("tiALClearDiagram"));
    EXPECT_TRUE(monitor->statistics().history.empty());
    EXPECT_EQ(pixel(7, 7), QColor(245, 245, 245));
    EXPECT_EQ(pixel(0, 0), QColor(128, 128, 128));
    EXPECT_EQ(label("lblALFromTo"), f.language.getText("MainSelectBlock"));
}

} // namespace
