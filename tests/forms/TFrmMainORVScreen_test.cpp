// What the main window shows at a glance: its place after a restart, its
// captions after a language switch, a close without a tray, the action
// log's pictures, count words, the status bar's hints, the list's Result
// column and the tree toolbar at its default width.
#include "support/MainWindowFixture.h"

#include "forms/ActionPropRules.h"
#include "logs/LCActionRecord.h"
#include "model/LNDevice.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"
#include "views/OrvIcons.h"
#include "qt/MnemonicCheck.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QRegularExpression>
#include <QSplitter>
#include <QTest>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The tooltip a widget shows when the mouse rests at `at`.
QString tooltipAt(QWidget* widget, const QPoint& at)
{
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &help);
    return QToolTip::text();
}

// What a tooltip reads: its markup as Qt reads it, without the break
// opportunities a long word is given to wrap.
QString plain(const QString& richText)
{
    QTextDocument document;
    document.setHtml(richText);
    return document.toPlainText().remove(QChar(0x200B));
}

// ---- the window's place -------------------------------------------------

TEST(WindowPlace, TheWindowDoesNotCreepAtEachRestart)
{
    MainWindowFixture f("win_state=normal\n");
    TFrmMainORV& first = f.make();
    first.move(40, 90);  // where its frame goes, wholly on the screen
    first.resize(700, 500);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
    // The fault only shows where the frame has a margin above the inside.
    ASSERT_NE(first.geometry().topLeft(), first.frameGeometry().topLeft());
    const QRect frame = first.frameGeometry();
    const QRect inside = first.geometry();
    first.saveOptions();
    f.close();
    for (int restart = 1; restart <= 3; ++restart) {
        SCOPED_TRACE(restart);
        TFrmMainORV& again = f.make();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
        EXPECT_EQ(again.frameGeometry(), frame);
        EXPECT_EQ(again.geometry(), inside);
        again.saveOptions();
        f.close();
    }
}

// A settings file of an older version holds the same four keys: the window
// takes them as before, its frame at left and top.
TEST(WindowPlace, AnOlderSettingsFilesPlaceIsTakenAsItStands)
{
    MainWindowFixture f("win_state=normal\nleft=60\ntop=40\nwidth=640\nheight=480\n");
    TFrmMainORV& window = f.make();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.pos(), QPoint(60, 40));
    EXPECT_EQ(window.size(), QSize(640, 480));
}

// ---- captions after a language switch -----------------------------------

// Every caption of the menu bar and its menus, in order.
std::vector<std::string> menuCaptions(QMenuBar* bar)
{
    std::vector<std::string> captions;
    for (QAction* top : bar->actions()) {
        captions.push_back(top->text().toStdString());
        if (QMenu* menu = top->menu())
            for (QAction* item : menu->actions())
                captions.push_back(item->text().toStdString() + "|" + item->toolTip().toStdString());
    }
    return captions;
}

void chooseLanguage(MainWindowFixture& f, const std::string& name)
{
    auto* menu = f.window().findChild<QMenu*>("miFileLanguages");
    ASSERT_NE(menu, nullptr);
    for (QAction* item : menu->actions())
        if (item->data().toString().toStdString() == name) {
            item->trigger();
            QApplication::processEvents();
            return;
        }
    FAIL() << "no language item " << name;
}

TEST(WindowLanguage, SwitchingBackToEnglishBringsTheBuiltInCaptionsBack)
{
    MainWindowFixture f;
    f.dir.write("languages/deutsch.ini", "\xEF\xBB\xBF[Translation]\nLanguage=Deutsch\nName=deutsch\n"
                                         "[MainWindow.Captions]\nmiFile=&Datei\nmiFileNew=&Neu\nmiView=&Ansicht\n"
                                         "miFileExit=&Beenden\ntiTreeRefresh=Neu laden\n"
                                         "[MainWindow.Hints]\nmiFileOpen=Ein Projekt öffnen\n"
                                         "[Messages]\nMainMyNetworkPlace=Mein Netzwerk\n");
    TFrmMainORV& window = f.make();
    QMenuBar* bar = window.menuBar();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const std::vector<std::string> builtIn = menuCaptions(bar);
    const QImage english = bar->grab().toImage();
    const std::string refresh = f.action("tiTreeRefresh")->text().toStdString();

    chooseLanguage(f, "deutsch");
    EXPECT_NE(menuCaptions(bar), builtIn);
    EXPECT_EQ(bar->actions().front()->text().toStdString(), "&Datei");
    EXPECT_NE(bar->grab().toImage(), english);

    chooseLanguage(f, "english");
    EXPECT_EQ(menuCaptions(bar), builtIn);
    EXPECT_EQ(bar->grab().toImage(), english);
    EXPECT_EQ(f.action("tiTreeRefresh")->text().toStdString(), refresh);
    EXPECT_EQ(f.nodeCaptions().front(), f.language.getText("MainMyNetworkPlace"));
}

// The line above the list named the network root (or a colour group) in
// the words of the language left behind until another node was clicked.
TEST(WindowLanguage, ThePathAboveTheListFollowsTheLanguage)
{
    MainWindowFixture f;
    f.dir.write("languages/deutsch.ini", "\xEF\xBB\xBF[Translation]\nLanguage=Deutsch\nName=deutsch\n"
                                         "[Messages]\nMainMyNetworkPlace=Mein Netzwerk\nMainGreenMonitors=Gr\xC3\xBCne\n");
    TFrmMainORV& window = f.make();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* path = window.findChild<QLabel*>("lblMCPath");
    auto* tree = window.findChild<QTreeView*>("trvNet");
    const auto clickTop = [&](int row) {
        const QModelIndex index = tree->model()->index(row, 0);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualRect(index).center());
        QApplication::processEvents();
    };
    clickTop(0);
    ASSERT_EQ(path->text().toStdString(), f.language.getText("MainMyNetworkPlace"));
    chooseLanguage(f, "deutsch");
    EXPECT_EQ(path->text().toStdString(), "Mein Netzwerk");
    clickTop(1);
    chooseLanguage(f, "english");
    EXPECT_EQ(path->text(), tree->model()->index(1, 0).data().toString());
}

// ---- closing where the desktop has no tray -------------------------------

TEST(WindowWithoutTray, MinimizeOnCloseHidesOnlyWhereATrayCanBringTheWindowBack)
{
    struct Case
    {
        const char* name;
        bool tray;
        bool visible;    // still on the task bar
        bool minimized;
    };
    const Case cases[] = {
        {"with a tray", true, false, false},
        {"without a tray", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindowFixture f("min_close=1\n");
        f.trayAvailable = [&c] { return c.tray; };
        TFrmMainORV& window = f.make();
        window.closeRequest();
        QApplication::processEvents();
        EXPECT_FALSE(window.closedForGood());
        EXPECT_EQ(window.isVisible(), c.visible);
        EXPECT_EQ(window.isMinimized(), c.minimized);
        // Brought back from the task bar or the tray alike.
        window.showRequest();
        EXPECT_TRUE(window.isVisible());
        EXPECT_FALSE(window.isMinimized());
    }
}

TEST(WindowWithoutTray, MinimizeToTrayWithoutATrayStaysOnTheTaskBar)
{
    struct Case
    {
        const char* name;
        bool tray;
        bool visible;
    };
    const Case cases[] = {
        {"with a tray", true, false},
        {"without a tray", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindowFixture f("min_tray=1\nwin_state=minimized\n");
        f.trayAvailable = [&c] { return c.tray; };
        TFrmMainORV& window = f.make();
        // A minimised start leaves only the tray icon where there is one.
        EXPECT_EQ(window.hiddenToTrayAtStart(), c.tray);
        window.showMinimized();
        QApplication::processEvents();
        EXPECT_EQ(window.isVisible(), c.visible);
    }
}

// ---- smaller things -------------------------------------------------------

struct Glance : ::testing::Test
{
    MainWindowFixture f;
    LNDevice* device = nullptr;

    void SetUp() override
    {
        f.make();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.window()));
        device = f.addDevice(f.addGroup("office"), "server", "192.0.2.10");
    }

    std::vector<LNMonitor*> monitors(int n)
    {
        std::vector<LNMonitor*> made;
        for (int i = 0; i < n; ++i)
            made.push_back(f.addMonitor(device, "m" + std::to_string(i)));
        f.rebuild();
        f.selectNode(device->id());
        return made;
    }
    QLabel* label(const char* name) const { return f.window().findChild<QLabel*>(name); }
};

// Where the picture shows inside a cell of the grab: the picture drawn on
// the cell's background, found near the cell's left edge.
bool showsPicture(const QImage& grab, const QRect& cell, const QIcon& icon)
{
    QImage expected(16, 16, QImage::Format_ARGB32);
    expected.fill(grab.pixelColor(cell.right() - 1, cell.top() + 1));
    {
        QPainter p(&expected);
        p.drawPixmap(0, 0, icon.pixmap(16, 16));
    }
    for (int x = cell.left(); x <= cell.left() + 12; ++x)
        for (int y = cell.top(); y + 16 <= cell.bottom() + 1; ++y)
            if (grab.copy(x, y, 16, 16).convertToFormat(QImage::Format_ARGB32) == expected)
                return true;
    return false;
}

TEST_F(Glance, ActionLogRowsShowTheirKindsPictureOnScreen)
{
    const int kinds[] = {ActionAlertMsg, ActionMsgEmail, ActionExecScript};
    for (int kind : kinds) {
        LCActionRecord r;
        r.setField("TIME_STAMP", "12.01.2026 10:00:0" + std::to_string(kind));
        r.setField("ACTION_NAME", "a" + std::to_string(kind));
        r.setField("MONITOR_NAME", "web");
        r.setField("RESULT", "done");
        r.setIntField("ACTION_TYPE", kind);
        r.setBoolField("IS_ERROR", false);
        f.actionLog.add(r);
    }
    ASSERT_TRUE(f.trigger("miViewActionLog"));
    f.window().tmrLoggingTimer();
    auto* list = f.window().findChild<QTreeWidget*>("lstActionLog");
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible() && list->topLevelItemCount() == 3; }, 10000));
    QApplication::processEvents();
    const QImage grab = list->viewport()->grab().toImage();
    for (int row = 0; row < 3; ++row) {
        const int kind = kinds[2 - row];  // the newest on top
        SCOPED_TRACE(kind);
        const QRect cell = list->visualItemRect(list->topLevelItem(row));
        const QRect first(cell.left(), cell.top(), list->header()->sectionSize(0), cell.height());
        EXPECT_TRUE(showsPicture(grab, first, OrvIcons::icon(ActionPropRules::kindPicture(kind), 16)));
        for (int other : kinds) {
            if (other != kind) {
                EXPECT_FALSE(showsPicture(grab, first, OrvIcons::icon(ActionPropRules::kindPicture(other), 16)));
            }
        }
    }
}

TEST_F(Glance, OneOfACountIsSaidInTheSingular)
{
    struct Case
    {
        int seconds;
        const char* words;  // the number and its word
    };
    const Case cases[] = {{1, "1 second"}, {2, "2 seconds"}, {60, "60 seconds"}};
    LNMonitor* monitor = monitors(1).front();
    auto* view = f.window().findChild<QTreeView*>("lstMonitors");
    const auto after = [](const QString& text, const QString& lead) {
        const QRegularExpressionMatch m = QRegularExpression(lead + " (\\d+ \\w+)").match(text);
        return m.hasMatch() ? m.captured(1).toStdString() : std::string("(none)");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        monitor->setInterval(c.seconds);
        monitor->setTimeout(c.seconds);
        const QRect row = view->visualRect(view->model()->index(0, 1));
        ASSERT_TRUE(row.isValid());
        const QString hint = plain(tooltipAt(view->viewport(), row.center()));
        EXPECT_EQ(after(hint, "Checking every"), c.words) << hint.toStdString();
        EXPECT_EQ(after(hint, "Time-out after"), c.words) << hint.toStdString();
    }

    // The panel counts the listed monitors: none, one, two.
    LNDevice* idle = f.addDevice(f.addGroup("store"), "idle");
    f.rebuild();
    struct Listed
    {
        LNDevice* device;
        int add;  // monitors added first
        const char* said;
    };
    const Listed listed[] = {
        {idle, 0, "0 monitors in the list"},
        {device, 0, "1 monitor in the list"},
        {device, 1, "2 monitors in the list"},
    };
    for (const Listed& l : listed) {
        SCOPED_TRACE(l.said);
        for (int i = 0; i < l.add; ++i)
            f.addMonitor(l.device, "more");
        f.rebuild();
        f.selectNode(l.device->id());
        f.selectRows({});
        f.window().refreshMonitorPanel();
        QLabel* name = label("lblMCName");
        EXPECT_EQ(name->text().toStdString(), l.said);
        EXPECT_TRUE(name->isVisible());
    }
}

TEST_F(Glance, TheStatusBarsFiguresSayWhatTheyAre)
{
    f.window().refreshMonitorCounts();
    QTest::qWait(600);  // one tick of the main timer fills time and memory
    struct Case
    {
        const char* label;
        std::vector<const char*> words;  // the hint names what the figure counts
    };
    const Case cases[] = {
        {"lblNodesCount", {"devices"}},
        {"lblMonitorsCount", {"monitors", "green", "red"}},
        {"lblTime", {"running"}},
        {"lblMemorySize", {"memory"}},
    };
    std::vector<QString> hints;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QLabel* figure = label(c.label);
        ASSERT_NE(figure, nullptr);
        EXPECT_TRUE(figure->isVisible());
        const QString hint = tooltipAt(figure, figure->rect().center());
        for (const char* word : c.words)
            EXPECT_TRUE(hint.contains(word, Qt::CaseInsensitive)) << hint.toStdString();
        for (const QString& other : hints)
            EXPECT_NE(hint, other);
        hints.push_back(hint);
    }
}

TEST_F(Glance, TheResultColumnTakesTheFreeWidthAndKeepsItsOwn)
{
    std::vector<LNMonitor*> list = monitors(1);
    // Wider than the column's own width, narrower than the free width.
    const std::string result = "Can not connect to port 8080: refused";
    list[0]->changeResult([&](LNMonitor::Result& r) {
        r.runState = RunScheduled;
        r.color = ColorRed;
        r.statusText = result;
    });
    auto* view = f.window().findChild<QTreeView*>("lstMonitors");
    QHeaderView* header = view->header();
    const int textWidth = view->fontMetrics().horizontalAdvance(QString::fromStdString(result));
    ASSERT_GT(textWidth, f.options.getInt("lstMonitors12"));
    struct Case
    {
        const char* columns;
        bool room;  // the shown columns leave free width
    };
    // Each column rebuild stores the widths first: the Result column's own
    // width stays its own (widened to the result it shows where there is no
    // free width), not the free width it stretched over.
    const Case cases[] = {{"10000000001", true}, {"11000000001", true}, {"11111111111", false},
                          {"10000000001", true}, {"11111111111", false}};
    int own = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        f.options.setString("columns", c.columns);
        f.window().rebuildMonitorColumns();
        f.selectNode(device->id());
        QApplication::processEvents();
        const int last = header->count() - 1;
        ASSERT_EQ(view->model()->headerData(last, Qt::Horizontal).toString(), "Result");
        const int right = header->sectionViewportPosition(last) + header->sectionSize(last);
        const QRect cell = view->visualRect(view->model()->index(0, last));
        EXPECT_GE(cell.width(), textWidth);
        if (c.room) {
            EXPECT_EQ(right, view->viewport()->width());
        } else {
            // No free width: the column has its own width, what its result
            // needs, the same each time.
            EXPECT_GT(right, view->viewport()->width());
            if (own == 0)
                own = static_cast<const QAbstractItemView*>(view)->sizeHintForColumn(last);
            EXPECT_EQ(header->sectionSize(last), own);
        }
    }
    f.window().saveOptions();
    EXPECT_EQ(f.options.getInt("lstMonitors12"), own);
}

TEST_F(Glance, AtTheDefaultTreeWidthTheToolbarShowsAddGroupAndAddDevice)
{
    // The stored width, or the toolbar's where that is wider.
    auto* tree = f.window().findChild<QWidget*>("pnlNetTree");
    auto* toolbar = f.window().findChild<QToolBar*>("tlbTree");
    ASSERT_NE(toolbar, nullptr);
    ASSERT_EQ(tree->width(), std::max(f.options.getInt("splPanels"), toolbar->sizeHint().width()));
    for (const char* name : {"tiTreeGroupAdd", "tiTreeDeviceAdd"}) {
        SCOPED_TRACE(name);
        QWidget* button = toolbar->widgetForAction(f.action(name));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isVisible());
        EXPECT_TRUE(toolbar->rect().contains(button->geometry()));
    }
}

} // namespace

namespace {

// Every button of a toolbar on screen, whole: none behind the extension
// arrow, none cut at the toolbar's edge.
void expectWholeToolbar(QToolBar* toolbar)
{
    SCOPED_TRACE(toolbar->objectName().toStdString());
    for (QAction* item : toolbar->actions()) {
        if (item->isSeparator() || !item->isVisible())
            continue;
        SCOPED_TRACE(item->objectName().toStdString());
        QWidget* button = toolbar->widgetForAction(item);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isVisible());
        EXPECT_TRUE(toolbar->rect().contains(button->geometry()));
    }
    if (auto* more = toolbar->findChild<QToolButton*>("qt_toolbar_ext_button")) {
        EXPECT_FALSE(more->isVisible());
    }
}

// The tree toolbar was cut at first start at both sizes ("Sort Z to A" and
// "Device captions" behind the arrow, a handle's empty room in front), and
// no menu offered its commands.
TEST(FirstStart, ToolbarsShowEveryButtonAtTheFirstSize)
{
    for (const char* size : {"width=800\nheight=600\n", "width=1600\nheight=1000\n"}) {
        SCOPED_TRACE(size);
        MainWindowFixture f(size);
        f.make();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.window()));
        auto* tree = f.window().findChild<QToolBar*>("tlbTree");
        expectWholeToolbar(tree);
        expectWholeToolbar(f.window().findChild<QToolBar*>("tlbLogSelector"));
        // No room taken in front of the first button.
        EXPECT_LE(tree->widgetForAction(f.action("tiTreeGroupAdd"))->x(), 4);
        ASSERT_TRUE(f.trigger("miViewMap"));
        QApplication::processEvents();
        expectWholeToolbar(f.window().findChild<QToolBar*>("tlbMap"));
    }
}

// The menu bar's items, through every submenu.
void collectMenuItems(const QList<QAction*>& items, std::vector<QAction*>& into)
{
    for (QAction* item : items) {
        into.push_back(item);
        if (item->menu())
            collectMenuItems(item->menu()->actions(), into);
    }
}

TEST(FirstStart, EveryToolbarCommandIsInAMenu)
{
    MainWindowFixture f;
    f.make();
    std::vector<QAction*> inMenus;
    collectMenuItems(f.window().menuBar()->actions(), inMenus);
    const auto inMenu = [&](QAction* item) { return std::find(inMenus.begin(), inMenus.end(), item) != inMenus.end(); };
    // Buttons whose command a menu item of its own gives.
    const std::pair<const char*, const char*> twins[] = {
        {"tiTreeGroupAdd", "miGroupAdd"},       {"tiTreeDeviceAdd", "miDeviceAdd"},
        {"tiTreeScanWizard", "miToolsScanWizard"}, {"tmiArrow", "miMapArrow"},
        {"tmiConnectorAdd", "miMapConnectorAdd"}, {"tmiGridShow", "miMapGridShow"},
        {"tmiGridAlign", "miMapGridAlign"},     {"tiGroupM", "miGroupAdd"},
        {"tiAllMonitorLog", "miViewAllMonitorLog"}, {"tiThisMonitorLog", "miViewThisMonitorLog"},
        {"tiActivityLog", "miViewActivityLog"}, {"tiActionLog", "miViewActionLog"},
    };
    for (QToolBar* toolbar : f.window().findChildren<QToolBar*>()) {
        for (QAction* item : toolbar->actions()) {
            if (item->isSeparator())
                continue;
            SCOPED_TRACE(item->objectName().toStdString());
            QAction* command = item;
            for (const auto& [button, menuItem] : twins)
                if (item->objectName() == button)
                    command = f.action(menuItem);
            // The map's device buttons add a device of their type; Add
            // device asks for the type.
            if (item->objectName().endsWith("M") && item->objectName() != "tiGroupM")
                command = f.action("miDeviceAdd");
            EXPECT_TRUE(inMenu(command));
        }
    }
}

} // namespace

namespace {

// ---- long names -----------------------------------------------------------

// Whether the widget lies wholly inside the window's own area.
bool insideWindow(QWidget* widget)
{
    const QRect shown(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
    return widget->window()->rect().contains(shown);
}

// A long group, device and description name shown in the path, name and
// description lines above the list (and the map's path in the status bar)
// made the window wider than the screen: the tree's toolbar went behind
// its arrow and the panel's buttons off the screen.
TEST(LongNames, TheWindowKeepsItsWidthWhateverTheNamesShown)
{
    MainWindowFixture f("width=800\nheight=600\n");
    TFrmMainORV& window = f.make();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const int width = window.width();
    const std::string longName = "<b>far</b> & away " + std::string(300, 'W') + " end";
    LNGroup* group = f.addGroup("site " + longName);
    LNDevice* device = f.addDevice(group, "host " + longName);
    device->setDescription("about " + longName);
    f.addMonitor(device, "check " + longName);
    f.rebuild();
    auto* tree = window.findChild<QTreeView*>("trvNet");
    tree->expandAll();
    const QModelIndexList nodes = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole,
                                                       QString::fromStdString("host " + longName), 1,
                                                       Qt::MatchRecursive | Qt::MatchStartsWith);
    ASSERT_EQ(nodes.size(), 1);
    tree->scrollTo(nodes[0]);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualRect(nodes[0]).center());
    QApplication::processEvents();
    auto* list = window.findChild<QTreeView*>("lstMonitors");
    ASSERT_EQ(list->model()->rowCount(), 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualRect(list->model()->index(0, 1)).center());
    QApplication::processEvents();
    auto* path = window.findChild<QLabel*>("lblMCPath");
    ASSERT_TRUE(path->text().contains("host <b>far</b>"));
    EXPECT_EQ(window.width(), width);
    expectWholeToolbar(window.findChild<QToolBar*>("tlbTree"));
    for (const char* name : {"imgMCAdd", "imgMCRemove", "imgMCRun", "imgMCPause", "imgMCStop"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(insideWindow(window.findChild<QWidget*>(name)));
    }
    // The whole name where it is cut: the mouse resting on it shows it.
    EXPECT_TRUE(plain(tooltipAt(path, path->rect().center())).contains(QString::fromStdString("host " + longName)));

    // The map shows the device inside its group, the group's path below.
    ASSERT_TRUE(f.trigger("miViewMap"));
    QApplication::processEvents();
    EXPECT_TRUE(window.findChild<QLabel*>("lblPath")->text().contains("site <b>far</b>"));
    EXPECT_EQ(window.width(), width);
    expectWholeToolbar(window.findChild<QToolBar*>("tlbMap"));
}

} // namespace

namespace {

// ---- a second start while a dialog is open ------------------------------

// A second start brings the window forward: with a dialog open over it the
// window came up above its own dialog, which the user could then not find
// while the window took no input.
TEST(SecondStart, BringsTheOpenDialogForwardWithTheWindow)
{
    MainWindowFixture f;
    TFrmMainORV& window = f.make();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QDialog dialog(&window);
    dialog.setObjectName("openDialog");
    dialog.resize(200, 100);
    QWidget other;
    other.resize(100, 100);
    execDriven(&dialog, [&] {
        // The user went to another program meanwhile.
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        window.showRequest();
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &dialog; }, 5000))
            << (QApplication::activeWindow() ? QApplication::activeWindow()->objectName().toStdString() : "none");
        dialog.reject();
    });
}

} // namespace
