#include "support/MainWindowFixture.h"

#include "model/LNDevice.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"
#include "model/LNTreeInterface.h"
#include "qt/MouseScript.h"
#include "qt/UserInput.h"
#include "views/LNMapPresenter.h"
#include "views/LNTreePresenter.h"
#include "views/MapCanvas.h"
#include "views/NetTreeModel.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTreeView>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The window on screen and active, asking with real message boxes: the group
// "Office" (at (200, 300) on the map's root) holds the device "router" (at
// (100, 100) inside it) with the monitor "web".
struct WindowKeys : ::testing::Test
{
    WindowKeys()
    {
        f.standardPrompts = true;
        f.make();
        office = f.addGroup("Office");
        office->setPosition(200, 300);
        router = f.addDevice(office, "router", "10.0.0.1");
        router->setPosition(100, 100);
        web = f.addMonitor(router, "web");
        f.rebuild();
        f.window().resize(1000, 700);
        f.window().activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f.window()));
        tree = f.window().findChild<QTreeView*>("trvNet");
        list = f.window().findChild<QTreeView*>("lstMonitors");
        canvas = f.window().findChild<MapCanvas*>("pbxMap");
        mouse = std::make_unique<MouseScript>(canvas);
    }

    // A click on the element's node in the tree, as the user makes it.
    void clickNode(int elementId)
    {
        f.selectNode(elementId);
        const QModelIndex index = tree->currentIndex();
        tree->scrollTo(index);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(index).center());
    }
    void clickRow(int row)
    {
        const QModelIndex index = list->model()->index(row, 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    }
    void clickMap(QPoint at)
    {
        QApplication::processEvents();
        mouse->click(Qt::LeftButton, at);
    }
    void showMap()
    {
        f.selectNode(office->id());
        ASSERT_TRUE(f.trigger("miViewMap"));
        // Back to the root, where the group is.
        while (f.window().mapPresenter()->shownGroupId() != 1)
            ASSERT_TRUE(f.trigger("tmiPathBack"));
        QApplication::processEvents();
    }
    // Into the group by Enter on it, selected by a click.
    void enterOfficeByKey()
    {
        clickMap(QPoint(210, 310));
        ASSERT_TRUE(f.window().mapPresenter()->isGroupSelected());
        press(QKeyCombination(Qt::Key_Return));
        ASSERT_EQ(f.window().mapPresenter()->shownGroupId(), office->id());
    }
    void enterOffice()
    {
        QApplication::processEvents();
        mouse->doubleClick(Qt::LeftButton, QPoint(210, 310));
        ASSERT_EQ(f.window().mapPresenter()->shownGroupId(), office->id());
    }

    // The key as the window system delivers it: to the focused view.
    void press(QKeyCombination key)
    {
        // The keys back to the window after a box closed, as the window
        // manager gives them.
        f.window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window()));
        QTest::keyClick(f.window().windowHandle(), key.key(), key.keyboardModifiers());
        QApplication::processEvents();
    }
    // Delete pressed and the box declined: the box named `question` at its
    // end, or none came up where `question` is empty.
    void expectDeleteQuestion(const char* question)
    {
        const NextMessageBox box(QMessageBox::No);
        press(QKeyCombination(Qt::Key_Delete));
        if (*question == '\0') {
            EXPECT_TRUE(box.text().isEmpty()) << box.text().toStdString();
        } else {
            EXPECT_TRUE(box.text().endsWith(QString::fromUtf8(question))) << box.text().toStdString();
        }
    }

    MainWindowFixture f;
    LNGroup* office = nullptr;
    LNDevice* router = nullptr;
    LNMonitor* web = nullptr;
    QTreeView* tree = nullptr;
    QTreeView* list = nullptr;
    MapCanvas* canvas = nullptr;
    std::unique_ptr<MouseScript> mouse;
};

// Delete was bound to Remove monitor for the whole window: with a monitor
// row selected and the device clicked in the tree it asked to delete the
// monitor; on a group, a device alone or the map it did nothing.
TEST_F(WindowKeys, DeleteAsksAboutWhatTheFocusedViewHasSelected)
{
    struct Case
    {
        const char* name;
        std::function<void(WindowKeys&)> focus;
        const char* question;  // what the box names; "" none comes up
    };
    const Case cases[] = {
        {"device in the tree after a monitor row",
         [](WindowKeys& t) {
             t.clickNode(t.router->id());
             t.clickRow(0);
             t.clickNode(t.router->id());
         },
         "Delete the device with all its monitors?\n\n\"router\""},
        {"group in the tree", [](WindowKeys& t) { t.clickNode(t.office->id()); },
         "Delete the group with all its groups, devices and monitors?\n\n\"Office\""},
        {"network root in the tree", [](WindowKeys& t) { t.clickNode(1); }, ""},
        {"monitor row",
         [](WindowKeys& t) {
             t.clickNode(t.router->id());
             t.clickRow(0);
         },
         "\"web\""},
        {"group clicked on the map",
         [](WindowKeys& t) {
             t.showMap();
             t.clickMap(QPoint(210, 310));
         },
         "\"Office\""},
        {"device clicked on the map",
         [](WindowKeys& t) {
             t.showMap();
             t.enterOffice();
             t.clickMap(QPoint(110, 110));
         },
         "\"router\""},
        // The group the user went into is where the map stands, not a
        // selection: Delete must not offer to delete it.
        {"inside a group entered on the map",
         [](WindowKeys& t) {
             t.showMap();
             t.enterOffice();
         },
         ""},
        {"inside a group entered by Enter",
         [](WindowKeys& t) {
             t.showMap();
             t.enterOfficeByKey();
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.focus(*this);
        expectDeleteQuestion(c.question);
        // Declined: everything stays.
        EXPECT_NE(f.window().treeInterface()->elementById(router->id()), nullptr);
        EXPECT_NE(f.window().treeInterface()->elementById(web->id()), nullptr);
        if (f.window().findChild<QAction*>("miViewMap")->isChecked()) {
            ASSERT_TRUE(f.trigger("miViewTree"));
        }
    }

    // Yes on the device in the tree removes the device, not the monitor row
    // that was selected before.
    clickNode(router->id());
    clickRow(0);
    clickNode(router->id());
    const int routerId = router->id();
    {
        const NextMessageBox box(QMessageBox::Yes);
        press(QKeyCombination(Qt::Key_Delete));
        EXPECT_TRUE(box.text().contains("\"router\"")) << box.text().toStdString();
    }
    EXPECT_EQ(f.window().treeInterface()->elementById(routerId), nullptr);
    for (const std::string& caption : f.nodeCaptions())
        EXPECT_EQ(caption.find("router"), std::string::npos) << caption;
    EXPECT_EQ(f.window().treeInterface()->monitorCount(), 0);
}

// Enter and Alt+Enter open the dialog of what the focused view has selected;
// on the map, inside a group entered, nothing is selected to open.
TEST_F(WindowKeys, PropertiesKeysOpenTheFocusedViewsSelection)
{
    struct Case
    {
        const char* name;
        std::function<void(WindowKeys&)> focus;
        QKeyCombination key;
        std::vector<std::string> asked;
    };
    const Case cases[] = {
        {"Alt+Enter on a group in the tree", [](WindowKeys& t) { t.clickNode(t.office->id()); },
         Qt::ALT | Qt::Key_Return, {"editGroup"}},
        {"Enter on a device in the tree", [](WindowKeys& t) { t.clickNode(t.router->id()); },
         QKeyCombination(Qt::Key_Return), {"editDevice"}},
        {"Alt+Enter on the monitor row",
         [](WindowKeys& t) {
             t.clickNode(t.router->id());
             t.clickRow(0);
         },
         Qt::ALT | Qt::Key_Return, {"editMonitor"}},
        {"Alt+Enter on a group clicked on the map",
         [](WindowKeys& t) {
             t.showMap();
             t.clickMap(QPoint(210, 310));
         },
         Qt::ALT | Qt::Key_Return, {"editGroup"}},
        {"Alt+Enter inside a group entered on the map",
         [](WindowKeys& t) {
             t.showMap();
             t.enterOffice();
         },
         Qt::ALT | Qt::Key_Return, {}},
        {"Alt+Enter inside a group entered by Enter",
         [](WindowKeys& t) {
             t.showMap();
             t.enterOfficeByKey();
         },
         Qt::ALT | Qt::Key_Return, {}},
        {"Enter on a device on the map",
         [](WindowKeys& t) {
             t.showMap();
             t.enterOfficeByKey();
             t.clickMap(QPoint(110, 110));
         },
         QKeyCombination(Qt::Key_Return), {"editDevice"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.focus(*this);
        const std::size_t before = f.dialogs.asked().size();
        press(c.key);
        const std::vector<std::string> asked(f.dialogs.asked().begin() + static_cast<long>(before),
                                             f.dialogs.asked().end());
        EXPECT_EQ(asked, c.asked);
        if (f.window().findChild<QAction*>("miViewMap")->isChecked()) {
            ASSERT_TRUE(f.trigger("miViewTree"));
        }
    }
}

// Ctrl+A in the monitor list takes every row, and Delete then names each
// monitor that would go.
TEST_F(WindowKeys, CtrlASelectsEveryRowAndDeleteNamesThemAll)
{
    f.addMonitor(router, "db");
    f.addMonitor(router, "mail");
    f.rebuild();
    clickNode(router->id());
    clickRow(0);
    press(Qt::CTRL | Qt::Key_A);
    EXPECT_EQ(list->selectionModel()->selectedRows().size(), 3);
    const NextMessageBox box(QMessageBox::No);
    press(QKeyCombination(Qt::Key_Delete));
    for (const char* name : {"\"web\"", "\"db\"", "\"mail\""})
        EXPECT_TRUE(box.text().contains(name)) << box.text().toStdString();
    EXPECT_EQ(f.rowCount(), 3);
}

// The map's Back had only its toolbar button: it has keys and a Map menu
// item now.
TEST_F(WindowKeys, MapBackHasKeysAndAMenuItem)
{
    QAction* back = f.window().findChild<QAction*>("tmiPathBack");
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(f.window().findChild<QMenu*>("miMap")->actions().contains(back));
    for (const QKeyCombination key : {QKeyCombination(Qt::Key_Backspace), Qt::ALT | Qt::Key_Left}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        showMap();
        enterOffice();
        EXPECT_TRUE(back->isEnabled());
        press(key);
        EXPECT_EQ(f.window().mapPresenter()->shownGroupId(), 1);
        EXPECT_FALSE(back->isEnabled());
        ASSERT_TRUE(f.trigger("miViewTree"));
    }
}

// Back from the map, the tree shows the node it had selected, but the
// commands and keys stayed those of the group the map stood in: Delete on
// the selected device did nothing (the Network menu offered Remove group
// instead) and the Monitor menu stayed disabled until another node was
// clicked.
TEST_F(WindowKeys, BackFromTheMapTheTreesKeysActOnTheNodeItShowsSelected)
{
    struct Case
    {
        const char* name;
        std::function<void(WindowKeys&)> onMap;
    };
    const Case cases[] = {
        {"the device let go inside its group",
         [](WindowKeys& t) { t.clickMap(QPoint(700, 500)); }},
        {"nothing selected at the root",
         [](WindowKeys& t) {
             ASSERT_TRUE(t.f.trigger("tmiPathBack"));
             t.clickMap(QPoint(700, 500));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clickNode(router->id());
        // The map shows the device selected inside its group.
        ASSERT_TRUE(f.trigger("miViewMap"));
        ASSERT_EQ(f.window().mapPresenter()->shownGroupId(), office->id());
        c.onMap(*this);
        ASSERT_EQ(f.window().mapPresenter()->selectedElement(), nullptr);
        ASSERT_TRUE(f.trigger("miViewTree"));
        QApplication::processEvents();
        // The tree shows the device selected, as before the map.
        ASSERT_TRUE(tree->currentIndex().data().toString().startsWith("router"));
        EXPECT_TRUE(f.action("miDeviceRemove")->isEnabled());
        EXPECT_FALSE(f.action("miGroupRemove")->isEnabled());
        EXPECT_TRUE(f.action("miMonitorAdd")->isEnabled());
        expectDeleteQuestion("\"router\"");
        EXPECT_NE(f.window().treeInterface()->elementById(router->id()), nullptr);
    }

    // The monitor row selected before the map is still selected after it,
    // and its commands act on it.
    clickNode(router->id());
    clickRow(0);
    ASSERT_TRUE(f.trigger("miViewMap"));
    clickMap(QPoint(700, 500));
    ASSERT_TRUE(f.trigger("miViewTree"));
    QApplication::processEvents();
    ASSERT_EQ(list->selectionModel()->selectedRows().size(), 1);
    EXPECT_TRUE(f.action("miMonitorRemove")->isEnabled());
    EXPECT_TRUE(f.action("miMonitorProp")->isEnabled());
    list->setFocus();
    expectDeleteQuestion("\"web\"");
}

// The View menu's Tree commands stayed offered over the map: Find picked a
// node of the hidden tree, nothing showed it, and the Network menu then
// offered Remove device for that node while the map showed nothing selected
// (and did nothing when chosen).
TEST_F(WindowKeys, TheTreeCommandsAreOfferedOnlyWithTheTree)
{
    QMenu* view = f.window().findChild<QMenu*>("miView");
    QMenu* treeTools = f.window().findChild<QMenu*>("miViewTreeTools");
    ASSERT_NE(view, nullptr);
    ASSERT_NE(treeTools, nullptr);
    const auto offered = [&] {
        press(Qt::ALT | Qt::Key_V);
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == view; }, 5000));
        const bool enabled = treeTools->menuAction()->isEnabled() && treeTools->menuAction()->isVisible();
        view->close();
        EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 5000));
        return enabled;
    };
    EXPECT_TRUE(offered());
    showMap();
    EXPECT_FALSE(offered());
    EXPECT_TRUE(f.action("miGroupAdd")->isEnabled());
    EXPECT_FALSE(f.action("miDeviceRemove")->isEnabled());
    ASSERT_TRUE(f.trigger("miViewTree"));
    EXPECT_TRUE(offered());
}

// Collapsing the group of the selected device left no node shown selected,
// yet Delete asked to delete the hidden device (and the commands stayed
// its). The collapsed group takes the selection, as on other desktops: the
// outermost one closed, since a group inside it is hidden as well, whether
// the device lies one or two groups down.
TEST_F(WindowKeys, CollapsingTheSelectedNodesGroupSelectsTheGroup)
{
    // "Site" holds "Floor", which holds the device "deep".
    LNGroup* site = f.addGroup("Site");
    LNGroup* floor = f.addGroup("Floor", site);
    ASSERT_NE(floor, nullptr);
    LNDevice* deep = f.addDevice(floor, "deep", "10.0.0.2");
    f.rebuild();
    // A click on the arrow left of the group's caption; the selection stays
    // where it is until the click.
    const auto arrow = [](WindowKeys& t, const LNGroup* group) {
        LNTreePresenter* presenter = t.f.window().treePresenter();
        const QModelIndex node =
            presenter->treeModel()->indexOf(presenter->treeModel()->nodeAt(presenter->nodeIndexOf(group->id())));
        ASSERT_TRUE(node.isValid());
        const QRect row = t.tree->visualRect(node);
        QTest::mouseClick(t.tree->viewport(), Qt::LeftButton, {},
                          QPoint(row.left() - t.tree->indentation() / 2, row.center().y()));
    };
    struct Case
    {
        const char* name;
        const LNDevice* selected;
        std::function<void(WindowKeys&)> collapse;
        const char* question;  // what Delete then names; "" nothing (the root)
    };
    const Case cases[] = {
        {"its arrow", router, [&](WindowKeys& t) { arrow(t, t.office); }, "\"Office\""},
        {"Collapse all", router, [](WindowKeys& t) { ASSERT_TRUE(t.f.trigger("tiTreeCollapse")); }, ""},
        {"Collapse all, two groups down", deep, [](WindowKeys& t) { ASSERT_TRUE(t.f.trigger("tiTreeCollapse")); },
         ""},
        {"the outer group's arrow, two groups down", deep, [&](WindowKeys& t) { arrow(t, site); }, "\"Site\""},
        {"Left to the inner group and Left again, then the outer group's arrow", deep,
         [&](WindowKeys& t) {
             // Left climbs to the device's group and closes it; a press may
             // first scroll the view back to its left edge.
             const auto innerClosed = [&] {
                 const QModelIndex at = t.tree->currentIndex();
                 return at.data().toString() == "Floor" && !t.tree->isExpanded(at);
             };
             for (int press = 0; press < 4 && !innerClosed(); ++press)
                 t.press(QKeyCombination(Qt::Key_Left));
             ASSERT_TRUE(innerClosed()) << t.tree->currentIndex().data().toString().toStdString();
             arrow(t, site);
         },
         "\"Site\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tree->expandAll();
        clickNode(c.selected->id());
        tree->setFocus();
        c.collapse(*this);
        QApplication::processEvents();
        // The node shown selected is on screen, not inside a closed group.
        const QModelIndex current = tree->currentIndex();
        ASSERT_TRUE(current.isValid());
        for (QModelIndex up = current.parent(); up.isValid(); up = up.parent())
            EXPECT_TRUE(tree->isExpanded(up)) << up.data().toString().toStdString();
        EXPECT_TRUE(tree->viewport()->rect().intersects(tree->visualRect(current)));
        expectDeleteQuestion(c.question);
        EXPECT_FALSE(tree->currentIndex().data().toString().startsWith(c.selected->name().c_str()));
        EXPECT_FALSE(f.action("miDeviceRemove")->isEnabled());
    }
}

} // namespace
