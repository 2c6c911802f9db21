#include "support/MainWindowFixture.h"

#include "RunCommand.h"
#include "common/LCUtils.h"
#include "forms/ColumnFit.h"
#include "platform/IniDocument.h"
#include "platform/SystemTime.h"
#include "qt/ScreenText.h"
#include "logs/LCActionRecord.h"
#include "logs/LCMonitorRecord.h"
#include "model/LNDevice.h"
#include "model/LNEnums.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"
#include "project/QplProject.h"
#include "views/LNTreePresenter.h"
#include "views/NetTreeModel.h"
#include "views/QtText.h"

#include <gtest/gtest.h>
#include <QFileInfo>
#include <QDir>
#include <QStandardPaths>

#include <QAction>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>
#include <QToolBar>
#include <QStringList>
#include <QClipboard>
#include <QHeaderView>
#include <QKeySequence>
#include <QModelIndex>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

LCMonitorRecord monitorRecord(int id, const std::string& time, const std::string& monitor, int color,
                              const std::string& result, const std::string& device = "server")
{
    LCMonitorRecord r;
    r.setField("TIME_STAMP", time);
    r.setField("MONITOR_NAME", monitor);
    r.setField("DEVICE_NAME", device);
    r.setField("IP_ADDRESS", "10.0.0.1");
    r.setField("RESULT", result);
    r.setIntField("ID", id);
    r.setIntField("PORT", 80);
    r.setIntField("MONITOR_COLOR", color);
    return r;
}

struct WindowLogs : ::testing::Test
{
    MainWindowFixture f;

    LCMonitorRecord record(int id, const std::string& time, const std::string& monitor, int color,
                           const std::string& result, const std::string& device = "server")
    {
        return monitorRecord(id, time, monitor, color, result, device);
    }
    QTreeWidget* list(const char* name) const { return f.window().findChild<QTreeWidget*>(name); }
    std::vector<std::string> column(const char* name, int c) const
    {
        std::vector<std::string> texts;
        QTreeWidget* l = list(name);
        for (int i = 0; i < l->topLevelItemCount(); ++i)
            texts.push_back(l->topLevelItem(i)->text(c).toStdString());
        return texts;
    }
    int page() const { return f.window().findChild<QTabWidget*>("pgcLogging")->currentIndex(); }
};

TEST_F(WindowLogs, TheListKeepsTheNewestRecordsOnTopUpToTheLimit)
{
    f.make();
    f.options.setInt("log_limit", 10);
    for (int i = 1; i <= 12; ++i)
        f.monitorLog.add(record(7, "t" + std::to_string(i), "web", ColorGreen, "ok"));
    f.window().tmrLoggingTimer();
    const std::vector<std::string> times = column("lstAllMonitorLog", 0);
    ASSERT_EQ(times.size(), 10u);
    EXPECT_EQ(times.front(), "t12");
    EXPECT_EQ(times.back(), "t3");
    EXPECT_EQ(column("lstAllMonitorLog", 1).front(), "web @ server [10.0.0.1:80]");
    // The next tick adds only what came since.
    f.monitorLog.add(record(7, "t13", "web", ColorRed, "down"));
    f.window().tmrLoggingTimer();
    EXPECT_EQ(column("lstAllMonitorLog", 0).front(), "t13");
    EXPECT_EQ(column("lstAllMonitorLog", 0).size(), 10u);
}

// The event column opens as wide as its events; once the user has dragged
// it narrower, new records leave it at the user's width.
TEST_F(WindowLogs, ColumnsWidenToTheirEventsUntilTheUserSizesThem)
{
    f.make();
    QTreeWidget* log = list("lstAllMonitorLog");
    f.monitorLog.add(record(7, "t1", "the web shop's front page", ColorGreen, "ok", "shop.example.lan"));
    f.window().tmrLoggingTimer();
    QApplication::processEvents();
    QHeaderView* header = log->header();
    const int widened = header->sectionSize(1);
    EXPECT_GE(widened, static_cast<QAbstractItemView*>(log)->sizeHintForColumn(1));
    EXPECT_GT(widened, log->fontMetrics().horizontalAdvance(log->topLevelItem(0)->text(1)));

    // The user drags the column's right edge 80 pixels to the left.
    QWidget* bar = header->viewport();
    const int edge = header->sectionViewportPosition(1) + widened - 1;
    const int y = bar->height() / 2;
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, QPoint(edge, y));
    QMouseEvent drag(QEvent::MouseMove, QPointF(edge - 80, y), bar->mapToGlobal(QPointF(edge - 80, y)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &drag);
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(edge - 80, y));
    const int usersWidth = header->sectionSize(1);
    ASSERT_LT(usersWidth, widened);

    f.monitorLog.add(record(7, "t2", "the web shop's front page", ColorRed, "down", "shop.example.lan"));
    f.window().tmrLoggingTimer();
    QApplication::processEvents();
    EXPECT_EQ(header->sectionSize(1), usersWidth);
}

// A time stamp column opened as wide as a stamp's text alone: the colour
// dot beside the stamp cut it until rows came and the columns were fitted
// to them. Each log list opens, with or without a stored width, with its
// stamps and their dots whole (the lists' fitter left out), and the width
// an empty list opens with is the one its rows then keep.
TEST(WindowLogColumns, ATimeStampAndItsDotFitAsTheWindowOpens)
{
    const char* stored[] = {"", "[columns]\nlstAllMonitorLog=3\nlstAllMonitorLog1=60\nlstThisMonitorLog=2\n"
                                "lstThisMonitorLog1=60\nlstActionLog=3\nlstActionLog1=60\n"};
    for (const char* columns : stored)
        for (const bool fitted : {false, true}) {
            SCOPED_TRACE(std::string(columns) + (fitted ? " fitted" : " unfitted"));
            MainWindowFixture f("", columns);
            TFrmMainORV& window = f.make();
            window.resize(1200, 800);
            LNMonitor* web = f.addMonitor(f.addDevice(f.addGroup("servers"), "shop"), "web");
            f.rebuild();
            f.selectNode(web->device()->id());
            f.selectRows({0});
            std::map<const QTreeWidget*, int> opened;
            for (QTreeWidget* log : window.findChildren<QTreeWidget*>()) {
                opened[log] = log->header()->sectionSize(0);
                for (QObject* child : log->children())
                    if (!fitted)
                        delete dynamic_cast<ColumnFit*>(child);
            }
            const std::string stamp = dateTimeText(platform::SystemTime{2026, 12, 0, 28, 20, 58, 58, 0});
            for (int color : {ColorGreen, ColorRed, ColorBlack})
                f.monitorLog.add(monitorRecord(web->id(), stamp, web->name(), color, "ok", "shop"));
            LCActionRecord action;
            action.setField("TIME_STAMP", stamp);
            action.setField("ACTION_NAME", "mail");
            action.setField("MONITOR_NAME", web->name());
            action.setIntField("ACTION_TYPE", 6);
            f.actionLog.add(action);
            for (const char* page : {"miViewAllMonitorLog", "miViewThisMonitorLog", "miViewActionLog"}) {
                SCOPED_TRACE(page);
                f.action(page)->trigger();
                window.tmrLoggingTimer();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                QApplication::processEvents();
                auto* tabs = window.findChild<QTabWidget*>("pgcLogging");
                auto* log = tabs->currentWidget()->findChild<QTreeWidget*>();
                ASSERT_NE(log, nullptr);
                ASSERT_GT(log->topLevelItemCount(), 0);
                ASSERT_FALSE(log->topLevelItem(0)->icon(0).isNull());
                // The other columns' texts are the project's own: the fitter's.
                std::vector<std::string> cut;
                for (const std::string& text : ScreenText::cutTexts(log))
                    if (text.find(", column 0]") != std::string::npos)
                        cut.push_back(text);
                EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
                EXPECT_EQ(log->header()->sectionSize(0), opened[log]);
            }
        }
}

// The window shown at a usual size on the screen's top left, listing one
// monitor of a device it selects; the monitor.
LNMonitor* showWithAMonitor(MainWindowFixture& f)
{
    TFrmMainORV& window = f.make();
    const QRect screen = window.screen()->availableGeometry();
    window.resize(screen.width() * 9 / 10, screen.height() * 9 / 10);
    window.move(screen.topLeft());
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    LNMonitor* web = f.addMonitor(f.addDevice(f.addGroup("servers"), "shop"), "web");
    f.rebuild();
    f.selectNode(web->device()->id());
    QApplication::processEvents();
    return web;
}

// A width of 2,460 in "config.ini" (what one long name once widened a
// column to, written back at close) opened the lists with their other
// columns off the screen, for good. Every stored width of every list, found
// by walking the window's lists, opens bounded; a column fitted to a long
// name stays within its view, narrows again once the name is short, and
// what is written back is bounded too.
TEST(WindowLogColumns, AStoredWidthBeyondTheViewOpensBounded)
{
    const std::pair<const char*, int> lists[] = {
        {"lstMonitors", 12}, {"lstAllMonitorLog", 3}, {"lstThisMonitorLog", 2}, {"lstActionLog", 3}};
    std::string columns = "[columns]\n";
    for (const auto& [name, count] : lists) {
        columns += std::string(name) + "=" + std::to_string(count) + "\n";
        for (int i = 1; i <= count; ++i)
            columns += std::string(name) + std::to_string(i) + "=2460\n";
    }
    MainWindowFixture f("", columns);
    LNMonitor* web = showWithAMonitor(f);
    TFrmMainORV& window = f.window();
    const QRect screen = window.screen()->availableGeometry();

    // At most half the screen (a list not yet laid out), or its view.
    const auto bounded = [&](const char* step) {
        SCOPED_TRACE(step);
        int lists = 0;
        for (QTreeView* list : window.findChildren<QTreeView*>()) {
            if (list->objectName() == "trvNet")
                continue;
            ++lists;
            QHeaderView* header = list->header();
            const int most = std::max(screen.width() / 2, list->viewport()->width());
            for (int column = 0; column < header->count(); ++column) {
                if (!header->isSectionHidden(column)) {
                    EXPECT_LE(header->sectionSize(column), most)
                        << list->objectName().toStdString() << " column " << column;
                }
            }
        }
        EXPECT_EQ(lists, 4);
    };
    bounded("opened");

    auto* monitors = window.findChild<QTreeView*>("lstMonitors");
    QHeaderView* header = monitors->header();
    const int opened = header->sectionSize(1);
    web->setName(std::string(300, 'n'));
    f.rebuild();
    f.selectNode(web->device()->id());
    QApplication::processEvents();
    QApplication::processEvents();
    ASSERT_EQ(monitors->model()->headerData(1, Qt::Horizontal).toString(), "Name");
    EXPECT_LE(header->sectionSize(1), monitors->viewport()->width() / 2);
    bounded("a long name");

    web->setName("web");
    f.rebuild();
    f.selectNode(web->device()->id());
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(header->sectionSize(1), opened);

    window.saveOptions();
    for (const auto& [name, count] : lists)
        for (int i = 1; i <= count; ++i)
            EXPECT_LE(f.options.getInt(std::string(name) + std::to_string(i)), screen.width() / 2)
                << name << i;
}

// "splPanels=99999" in "config.ini" opened the tree over nearly the whole
// window, the list a sliver, and the close wrote that back. Each stored
// pane size, as a hand or a larger screen may have left it: no size (a
// word, -5, 0, beyond any screen) opens the pane at its default; one wider
// than the window leaves the panes beside it a third of the window; a
// usual one holds. What is written back is what the window showed.
TEST(WindowLogColumns, AStoredPaneSizeOpensBounded)
{
    enum class Expect { Default, Bounded, Kept };
    struct Case { const char* value; Expect expect; };
    const Case cases[] = {{"99999", Expect::Default}, {"abc", Expect::Default}, {"-5", Expect::Default},
                          {"0", Expect::Default}, {"5000", Expect::Bounded}, {"300", Expect::Kept}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        MainWindowFixture f("", std::string("[columns]\nsplPanels=") + c.value + "\nsplMain=" + c.value + "\n");
        TFrmMainORV& window = f.make();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::processEvents();
        auto* panels = window.findChild<QSplitter*>("splPanels");
        auto* main = window.findChild<QSplitter*>("splMain");
        auto* toolbar = window.findChild<QToolBar*>("tlbTree");
        ASSERT_TRUE(panels && main && toolbar);
        const int tree = panels->sizes().value(0);
        const int list = panels->sizes().value(1);
        const int log = main->sizes().value(1);
        const int above = main->sizes().value(0);
        switch (c.expect) {
        case Expect::Default:
            EXPECT_EQ(tree, std::max(250, toolbar->sizeHint().width()));
            EXPECT_EQ(log, std::max(200, main->widget(1)->minimumSizeHint().height()));
            break;
        case Expect::Bounded:
            EXPECT_GE(list, panels->width() / 3 - panels->handleWidth());
            EXPECT_GE(above, main->height() / 4);
            break;
        case Expect::Kept:
            EXPECT_EQ(tree, std::max(300, toolbar->sizeHint().width()));
            EXPECT_EQ(log, std::max(300, main->widget(1)->minimumSizeHint().height()));
            break;
        }
        window.saveOptions();
        platform::IniDocument written;
        ASSERT_TRUE(written.load(f.options.fileName()));
        EXPECT_EQ(written.readString("columns", "splPanels", ""), std::to_string(tree));
        EXPECT_EQ(written.readString("columns", "splMain", ""), std::to_string(log));
    }
}

// What one window showed of its kept lists and wrote back at close.
struct KeptColumns
{
    std::map<std::string, std::vector<int>> shown;  // list -> each column's width
    std::map<std::string, std::vector<int>> resizable;  // list -> 1 where the user sizes the column
    std::map<std::string, std::vector<int>> fixed;  // list -> 1 where the column's width is the program's own
    platform::IniDocument written;
};

// Opens the window on `columns` (the [columns] section's lines) at a usual
// size with a monitor listed, reads the widths of every list in `lists`
// as the window shows them, and closes it, saving its options.
KeptColumns openWithStoredWidths(const std::string& columns, const std::map<std::string, int>& lists)
{
    KeptColumns seen;
    MainWindowFixture f("", "[columns]\n" + columns);
    showWithAMonitor(f);
    TFrmMainORV& window = f.window();
    const QRect screen = window.screen()->availableGeometry();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
    for (const auto& [name, count] : lists) {
        auto* list = window.findChild<QTreeView*>(QString::fromStdString(name));
        if (list == nullptr) {
            ADD_FAILURE() << name << " is gone";
            continue;
        }
        QHeaderView* header = list->header();
        for (int column = 0; column < header->count(); ++column) {
            seen.shown[name].push_back(header->isSectionHidden(column) ? -1 : header->sectionSize(column));
            seen.resizable[name].push_back(header->sectionResizeMode(column) == QHeaderView::Interactive ? 1 : 0);
            seen.fixed[name].push_back(header->sectionResizeMode(column) == QHeaderView::Fixed ? 1 : 0);
        }
        // Nothing of the list lies beyond its view's half but the last,
        // stretching column.
        const int most = std::max(screen.width() / 2, list->viewport()->width());
        for (int column = 0; column < header->count(); ++column)
            EXPECT_LE(header->sectionSize(column), most) << name << " column " << column;
    }
    window.saveOptions();
    EXPECT_TRUE(seen.written.load(f.options.fileName()));
    return seen;
}

// "lstMonitors2=-5" opened a wide column that did not narrow, written back
// as 700. Every stored width of every list whose widths the window keeps
// (found from what it writes: each view named in [columns]), read as each
// value a hand or an old version may have left: no width (-5, 0, a word,
// 99999) is no stored width: the column fits its content as one stored as
// narrow as can be does, and nothing is written back for it; a width beyond
// the view opens bounded; a usual one holds and is written back as it was.
TEST(WindowLogColumns, AStoredWidthThatIsNoWidthIsNotStored)
{
    // The lists whose widths the window keeps, and how many each.
    std::map<std::string, int> lists;
    {
        MainWindowFixture f;
        TFrmMainORV& window = f.make();
        window.saveOptions();
        platform::IniDocument ini;
        ASSERT_TRUE(ini.load(f.options.fileName()));
        for (QTreeView* view : window.findChildren<QTreeView*>())
            if (const std::string name = view->objectName().toStdString();
                !name.empty() && ini.hasKey("columns", name))
                lists[name] = std::stoi(ini.readString("columns", name, "0"));
    }
    ASSERT_FALSE(lists.empty());
    const auto storedAs = [&](const std::string& value) {
        std::string columns;
        for (const auto& [name, count] : lists) {
            columns += name + "=" + std::to_string(count) + "\n";
            for (int i = 1; i <= count; ++i)
                columns += name + std::to_string(i) + "=" + value + "\n";
        }
        return columns;
    };
    // As narrow as a stored width can be: each column as wide as its content.
    const KeptColumns narrowest = openWithStoredWidths(storedAs("1"), lists);

    enum class Expect { NoWidth, Bounded, Kept };
    const std::pair<const char*, Expect> cases[] = {
        {"-5", Expect::NoWidth},   {"0", Expect::NoWidth},      {"abc", Expect::NoWidth},
        {"99999", Expect::NoWidth}, {"2460", Expect::Bounded}, {"137", Expect::Kept},
    };
    for (const auto& [value, expect] : cases) {
        SCOPED_TRACE(value);
        const KeptColumns seen = openWithStoredWidths(storedAs(value), lists);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        for (const auto& [name, count] : lists) {
            SCOPED_TRACE(name);
            const std::vector<int>& shown = seen.shown.at(name);
            ASSERT_GT(count, 0);
            // The widths are stored one after another from the first column.
            ASSERT_LE(static_cast<int>(shown.size()), count);
            int last = static_cast<int>(shown.size()) - 1;
            while (last >= 0 && shown[static_cast<std::size_t>(last)] < 0)
                --last;
            for (int column = 0; column < static_cast<int>(shown.size()); ++column) {
                const auto at = static_cast<std::size_t>(column);
                if (shown[at] < 0 || !seen.resizable.at(name)[at])
                    continue;
                const std::string key = name + std::to_string(column + 1);
                const std::string written = seen.written.readString("columns", key, "");
                switch (expect) {
                case Expect::NoWidth:
                    // The last column stretches over the free width.
                    if (column != last) {
                        EXPECT_EQ(shown[at], narrowest.shown.at(name)[at]) << key;
                    }
                    EXPECT_FALSE(seen.written.hasKey("columns", key)) << key << "=" << written;
                    break;
                case Expect::Bounded:
                    EXPECT_GT(std::atoi(written.c_str()), 0) << key << "=" << written;
                    EXPECT_LE(std::atoi(written.c_str()), screen.width() / 2) << key << "=" << written;
                    break;
                case Expect::Kept:
                    // The last column's own width is what its rows need,
                    // never the free width it stretches over.
                    if (column != last) {
                        EXPECT_GE(shown[at], 137) << key;
                        EXPECT_EQ(written, "137") << key;
                    } else {
                        EXPECT_GT(std::atoi(written.c_str()), 0) << key << "=" << written;
                        EXPECT_LE(std::atoi(written.c_str()), screen.width() / 2) << key << "=" << written;
                    }
                    break;
                }
            }
        }
    }
}

// "lstMonitors1=0" (the colour dots' column, which has a width of its own)
// was written back as 26. A column the user cannot size keeps in the file
// whatever value the file gave it, and gets none where the file had none;
// the columns are found from what the window writes and shows.
TEST(WindowLogColumns, AFixedColumnsStoredValueIsLeftAsItWas)
{
    std::map<std::string, int> lists;
    {
        MainWindowFixture f;
        TFrmMainORV& window = f.make();
        window.saveOptions();
        platform::IniDocument ini;
        ASSERT_TRUE(ini.load(f.options.fileName()));
        for (QTreeView* view : window.findChildren<QTreeView*>())
            if (const std::string name = view->objectName().toStdString();
                !name.empty() && ini.hasKey("columns", name))
                lists[name] = std::stoi(ini.readString("columns", name, "0"));
    }
    ASSERT_FALSE(lists.empty());
    int fixedColumns = 0;
    for (const char* value : {"0", "26", "-5", "abc", "137", "99999", ""}) {
        SCOPED_TRACE(std::string("stored as \"") + value + "\"");
        std::string columns;
        for (const auto& [name, count] : lists) {
            columns += name + "=" + std::to_string(count) + "\n";
            if (*value != '\0')
                for (int i = 1; i <= count; ++i)
                    columns += name + std::to_string(i) + "=" + value + "\n";
        }
        const KeptColumns seen = openWithStoredWidths(columns, lists);
        for (const auto& [name, count] : lists)
            for (int column = 0; column < static_cast<int>(seen.fixed.at(name).size()); ++column) {
                if (!seen.fixed.at(name)[static_cast<std::size_t>(column)])
                    continue;
                ++fixedColumns;
                const std::string key = name + std::to_string(column + 1);
                if (*value == '\0')
                    EXPECT_FALSE(seen.written.hasKey("columns", key)) << key;
                else
                    EXPECT_EQ(seen.written.readString("columns", key, "(none)"), value) << key;
            }
    }
    EXPECT_GT(fixedColumns, 0) << "no list has a fixed column";
}

// The monitor list's time stamp column opened as narrow as its stored
// width or caption: its stamps show whole before any fitting.
TEST(WindowLogColumns, TheMonitorListsTimeStampFitsAsTheWindowOpens)
{
    MainWindowFixture f("", "[columns]\nlstMonitors=12\nlstMonitors8=30\n");
    TFrmMainORV& window = f.make();
    window.resize(1600, 800);
    auto* list = window.findChild<QTreeView*>("lstMonitors");
    ASSERT_NE(list, nullptr);
    delete ColumnFit::of(list);
    LNMonitor* web = f.addMonitor(f.addDevice(f.addGroup("servers"), "shop"), "web");
    const platform::SystemTime changed{2026, 12, 0, 28, 20, 58, 58, 0};
    web->changeResult([&](LNMonitor::Result& r) {
        r.runState = RunScheduled;
        r.color = ColorGreen;
        r.lastChange = changed;
    });
    f.rebuild();
    f.selectNode(web->device()->id());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
    ASSERT_EQ(f.rowCount(), 1);
    const std::string stamp = dateTimeText(changed);
    bool shown = false;
    for (int column = 0; column < list->model()->columnCount(); ++column)
        shown = shown || list->model()->index(0, column).data().toString().toStdString() == stamp;
    ASSERT_TRUE(shown);
    std::vector<std::string> cut;
    for (const std::string& text : ScreenText::cutTexts(list))
        if (text.find(stamp) != std::string::npos)
            cut.push_back(text);
    EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
}

TEST_F(WindowLogs, RowsAreColouredByTheRecordsColour)
{
    f.make();
    f.monitorLog.add(record(1, "t1", "a", ColorGreen, "ok"));
    f.monitorLog.add(record(1, "t2", "a", ColorRed, "down"));
    f.monitorLog.add(record(1, "t3", "a", ColorBlack, "dead"));
    f.monitorLog.add(record(1, "t4", "a", ColorGray, "?"));
    f.window().tmrLoggingTimer();
    QTreeWidget* l = list("lstAllMonitorLog");
    ASSERT_EQ(l->topLevelItemCount(), 4);
    EXPECT_EQ(l->topLevelItem(3)->background(0).color(), QColor(Qt::white));
    EXPECT_EQ(l->topLevelItem(2)->background(0).color(), QColor(255, 208, 208));
    EXPECT_EQ(l->topLevelItem(2)->background(2).color(), QColor(255, 208, 208));
    EXPECT_EQ(l->topLevelItem(1)->background(0).color(), QColor(208, 208, 208));
    EXPECT_EQ(l->topLevelItem(0)->background(0).style(), Qt::NoBrush);

    LCActionRecord failed;
    failed.setField("TIME_STAMP", "t5");
    failed.setField("ACTION_NAME", "mail");
    failed.setField("MONITOR_NAME", "a");
    failed.setField("RESULT", "line one\r\nline two");
    failed.setBoolField("IS_ERROR", true);
    f.actionLog.add(failed);
    f.window().tmrLoggingTimer();
    QTreeWidget* actions = list("lstActionLog");
    ASSERT_EQ(actions->topLevelItemCount(), 1);
    EXPECT_EQ(actions->topLevelItem(0)->text(1), "mail @ a");
    EXPECT_EQ(actions->topLevelItem(0)->text(2), "line one  line two");
    EXPECT_EQ(actions->topLevelItem(0)->background(1).color(), QColor(255, 208, 208));
}

TEST_F(WindowLogs, CopyJoinsTheSelectedRowsAndClearEmpties)
{
    f.make();
    f.monitorLog.add(record(1, "t2", "c", ColorGreen, "d"));
    f.monitorLog.add(record(1, "t1", "a", ColorGreen, "b"));
    f.monitorLog.add(record(1, "t0", "x", ColorGreen, "y"));
    f.window().tmrLoggingTimer();
    QTreeWidget* l = list("lstAllMonitorLog");
    l->topLevelItem(2)->setSelected(true);  // t2
    l->topLevelItem(1)->setSelected(true);  // t1
    ASSERT_TRUE(f.trigger("pmiCopyFromLog"));
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              "t1 a @ server [10.0.0.1:80] b\nt2 c @ server [10.0.0.1:80] d");

    ASSERT_TRUE(f.trigger("pmiClearLog"));
    EXPECT_EQ(l->topLevelItemCount(), 0);
    EXPECT_EQ(f.monitorLog.size(), 0u);
}

// Ctrl+C in a log list copies what the user selected, every row whole, as
// the pop-up menu's Copy does; the list's own Copy took the focused cell.
TEST_F(WindowLogs, CtrlCInALogListCopiesTheSelectedRowsWhole)
{
    f.make();
    f.window().resize(1000, 700);
    f.window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window()));
    f.monitorLog.add(record(1, "t2", "c", ColorGreen, "d"));
    f.monitorLog.add(record(1, "t1", "a", ColorGreen, "b"));
    f.monitorLog.add(record(1, "t0", "x", ColorGreen, "y"));
    f.window().tmrLoggingTimer();
    QTreeWidget* l = list("lstAllMonitorLog");
    ASSERT_EQ(l->topLevelItemCount(), 3);
    const auto rowAt = [l](int row) { return l->visualItemRect(l->topLevelItem(row)).center(); };
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, rowAt(1));                   // t1
    QTest::mouseClick(l->viewport(), Qt::LeftButton, Qt::ControlModifier, rowAt(2));  // t2
    ASSERT_TRUE(l->hasFocus());
    QApplication::clipboard()->clear();
    QTest::keyClick(l, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              "t1 a @ server [10.0.0.1:80] b\nt2 c @ server [10.0.0.1:80] d");

    // The pop-up menu names the key beside its Copy.
    auto* copy = f.window().findChild<QAction*>("pmiCopyFromLog");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->shortcut(), QKeySequence(QKeySequence::Copy));

    // The same key in the tree still leaves the log alone.
    QApplication::clipboard()->clear();
    auto* tree = f.window().findChild<QTreeView*>("trvNet");
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString().find("t1 a @"), std::string::npos);
}

// Ctrl+C in the action log copies each selected row as the user sees it:
// its shown columns, in their order on screen, and nothing the list keeps
// hidden (whether the action failed shows as the row's colour alone).
TEST_F(WindowLogs, CtrlCInTheActionLogCopiesTheShownTextsOfTheRows)
{
    f.make();
    f.window().resize(1000, 700);
    f.window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window()));
    struct Fired { const char* stamp; const char* action; const char* result; bool error; };
    for (const Fired& fired : {Fired{"t1", "mail", "sent", false}, Fired{"t2", "page", "no answer", true}}) {
        LCActionRecord r;
        r.setField("TIME_STAMP", fired.stamp);
        r.setField("ACTION_NAME", fired.action);
        r.setField("MONITOR_NAME", "web");
        r.setField("RESULT", fired.result);
        r.setBoolField("IS_ERROR", fired.error);
        r.setIntField("ACTION_TYPE", ActionAlertFile);
        f.actionLog.add(r);
    }
    ASSERT_TRUE(f.trigger("miViewActionLog"));
    f.window().tmrLoggingTimer();
    QTreeWidget* l = list("lstActionLog");
    ASSERT_EQ(l->topLevelItemCount(), 2);
    ASSERT_TRUE(l->isVisible());
    // What each row shows on screen: the cell under each column the
    // header shows, left to right.
    QStringList onScreen;
    for (int row = 0; row < 2; ++row) {
        const int y = l->visualItemRect(l->topLevelItem(row)).center().y();
        QStringList cells;
        for (int x = 1; x < std::min(l->viewport()->width(), l->header()->length()); x += 4) {
            const QModelIndex cell = l->indexAt(QPoint(x, y));
            if (cell.isValid() && (cells.isEmpty() || cell.column() != l->indexAt(QPoint(x - 4, y)).column()))
                cells << cell.data().toString();
        }
        onScreen << cells.join(' ');
    }
    const auto rowAt = [l](int row) { return l->visualItemRect(l->topLevelItem(row)).center(); };
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, rowAt(0));
    QTest::mouseClick(l->viewport(), Qt::LeftButton, Qt::ControlModifier, rowAt(1));
    ASSERT_TRUE(l->hasFocus());
    QApplication::clipboard()->clear();
    QTest::keyClick(l, Qt::Key_C, Qt::ControlModifier);
    const std::string copied = QApplication::clipboard()->text().toStdString();
    EXPECT_EQ(copied, "t2 page @ web no answer\nt1 mail @ web sent");
    EXPECT_EQ(copied, onScreen.join('\n').toStdString()) << "the copy differs from what the rows show";
}

// Ctrl+C in the monitor list with 32 rows selected copied one cell, the
// current one ("HTTP 1"): it copies every selected row whole, as the log
// lists do, with the columns shown.
TEST_F(WindowLogs, CtrlCInTheMonitorListCopiesTheSelectedRowsWhole)
{
    f.make();
    f.window().resize(1000, 700);
    f.window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window()));
    LNDevice* device = f.addDevice(f.addGroup("Office"), "server");
    for (int i = 1; i <= 32; ++i)
        f.addMonitor(device, "HTTP " + std::to_string(i));
    f.rebuild();
    f.selectNode(device->id());
    auto* monitors = f.window().findChild<QTreeView*>("lstMonitors");
    ASSERT_EQ(monitors->model()->rowCount(), 32);
    QTest::mouseClick(monitors->viewport(), Qt::LeftButton, {},
                      monitors->visualRect(monitors->model()->index(0, 1)).center());
    ASSERT_TRUE(monitors->hasFocus());
    QTest::keyClick(monitors, Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(monitors->selectionModel()->selectedRows().size(), 32);
    QApplication::clipboard()->clear();
    QTest::keyClick(monitors, Qt::Key_C, Qt::ControlModifier);
    const QStringList lines = QApplication::clipboard()->text().split('\n');
    ASSERT_EQ(lines.size(), 32) << QApplication::clipboard()->text().toStdString();
    const QHeaderView* header = monitors->header();
    for (int row = 0; row < 32; ++row) {
        SCOPED_TRACE(row);
        // The cells as the list shows them, in the order shown.
        QStringList shown;
        for (int at = 0; at < header->count(); ++at) {
            const int column = header->logicalIndex(at);
            if (!header->isSectionHidden(column) && !monitors->model()->headerData(column, Qt::Horizontal).toString().isEmpty())
                shown << monitors->model()->index(row, column).data().toString();
        }
        EXPECT_EQ(lines[row].split('\t'), shown);
        EXPECT_TRUE(lines[row].startsWith("HTTP " + QString::number(row + 1) + "\tserver\t")) << lines[row].toStdString();
    }
}

TEST_F(WindowLogs, ThisMonitorPageListsTheSelectedMonitorsRecords)
{
    f.make();
    LNDevice* device = f.addDevice(f.addGroup("Office"), "server");
    LNMonitor* web = f.addMonitor(device, "web");
    LNMonitor* mail = f.addMonitor(device, "mail");
    f.rebuild();
    f.monitorLog.add(record(web->id(), "t1", "web", ColorGreen, "ok"));
    f.monitorLog.add(record(mail->id(), "t2", "mail", ColorRed, "down"));
    f.window().tmrLoggingTimer();
    f.selectNode(device->id());
    f.selectRows({0});
    ASSERT_TRUE(f.trigger("tiThisMonitorLog"));
    EXPECT_EQ(page(), 1);
    EXPECT_TRUE(f.action("miViewThisMonitorLog")->isChecked());
    EXPECT_FALSE(f.action("pmiClearLog")->isVisible());
    EXPECT_EQ(column("lstThisMonitorLog", 1), (std::vector<std::string>{"ok"}));
    f.monitorLog.add(record(web->id(), "t3", "web", ColorRed, "slow"));
    f.monitorLog.add(record(mail->id(), "t4", "mail", ColorRed, "down"));
    f.window().tmrLoggingTimer();
    EXPECT_EQ(column("lstThisMonitorLog", 1), (std::vector<std::string>{"slow", "ok"}));
}

struct Export
{
    QAction* item;
    std::string file;
};

TEST_F(WindowLogs, ExportsAppendTextReplaceMarkupAndWriteOnlyThePagesMonitor)
{
    f.make();
    LNDevice* device = f.addDevice(f.addGroup("Office"), "R&D <lab>");
    LNMonitor* web = f.addMonitor(device, "web");
    LNMonitor* mail = f.addMonitor(device, "mail");
    f.rebuild();
    f.monitorLog.add(record(web->id(), "t1", "web", ColorGreen, "ok <fine> & well", "R&D <lab>"));
    f.monitorLog.add(record(mail->id(), "t2", "mail", ColorRed, "down", "R&D <lab>"));
    f.window().tmrLoggingTimer();

    // One "generated on" time for every file, so a rewrite is byte for byte.
    f.monitorLog.setClock([] { return LCMonitorLog::Clock::time_point(std::chrono::hours(24 * 365 * 50)); });
    const auto exportTo = [&](const char* item, const std::string& name) {
        f.prompts.choose(f.dir.file(name));
        EXPECT_TRUE(f.trigger(item)) << item;
        return f.dir.read(name);
    };
    const std::string once = exportTo("miViewExportLogToFile", "log.txt");
    // The chooser starts in the user's documents, not in the program folder.
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!QFileInfo(documents).isDir())
        documents = QDir::homePath();
    EXPECT_EQ(f.prompts.shown("save").back().text, QDir(documents).filePath("log.txt").toStdString());
    EXPECT_NE(once.find("mail"), std::string::npos);
    EXPECT_EQ(exportTo("pmiExportLogToFile", "log.txt"), once + once);
    const std::string html = exportTo("miViewExportLogToHTML", "log.html");
    EXPECT_EQ(exportTo("miViewExportLogToHTML", "log.html"), html);
    const std::string xml = exportTo("miViewExportLogToXML", "log.xml");
    const CommandResult lint = runCommand("xmllint --noout " + shellQuote(f.dir.file("log.xml")) + " 2>&1");
    EXPECT_EQ(lint.status, 0) << lint.output;
    EXPECT_NE(xml.find("R&amp;D &lt;lab&gt;"), std::string::npos);
    EXPECT_EQ(exportTo("miViewExportLogToXML", "log.xml"), xml);

    // Page 1 with the web monitor selected writes only its records.
    f.selectNode(device->id());
    f.selectRows({0});
    ASSERT_TRUE(f.trigger("miViewThisMonitorLog"));
    const std::string one = exportTo("miViewExportLogToFile", "web.txt");
    EXPECT_NE(one.find("web"), std::string::npos);
    EXPECT_EQ(one.find("mail"), std::string::npos);
    EXPECT_TRUE(f.prompts.shown("message").empty());
    // The filter is lifted again: page 0 writes both.
    ASSERT_TRUE(f.trigger("miViewAllMonitorLog"));
    EXPECT_NE(exportTo("miViewExportLogToFile", "all.txt").find("mail"), std::string::npos);
}

TEST_F(WindowLogs, AnExportThatCannotBeWrittenSaysSoAndWritesNothing)
{
    f.make();
    f.monitorLog.add(record(1, "t1", "web", ColorGreen, "ok"));
    const std::string file = f.dir.file("missing/log.html");
    f.prompts.choose(file);
    ASSERT_TRUE(f.trigger("miViewExportLogToHTML"));
    ASSERT_EQ(f.prompts.shown("message").size(), 1u);
    const ScriptedPrompts::Shown box = f.prompts.shown("message").front();
    EXPECT_EQ(box.icon, UserPrompts::Icon::Critical);
    EXPECT_NE(box.text.find(file), std::string::npos) << box.text;
    EXPECT_NE(box.text.find("No such file or directory"), std::string::npos) << box.text;
    EXPECT_FALSE(std::filesystem::exists(f.dir.file("missing")));
    // A cancelled chooser exports nothing and says nothing.
    ASSERT_TRUE(f.trigger("miViewExportLogToXML"));
    EXPECT_EQ(f.prompts.shown("message").size(), 1u);
}

TEST_F(WindowLogs, ThisMonitorMarkupExportsNeedRows)
{
    f.make();
    LNDevice* device = f.addDevice(f.addGroup("Office"), "server");
    f.addMonitor(device, "web");
    f.rebuild();
    f.selectNode(device->id());
    f.selectRows({0});
    ASSERT_TRUE(f.trigger("miViewThisMonitorLog"));
    ASSERT_TRUE(f.trigger("miViewExportLogToHTML"));
    EXPECT_TRUE(f.prompts.shown("save").empty());
    f.prompts.choose(f.dir.file("empty.txt"));
    ASSERT_TRUE(f.trigger("miViewExportLogToFile"));
    EXPECT_EQ(f.prompts.shown("save").size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(f.dir.file("empty.txt")));
    EXPECT_EQ(f.dir.read("empty.txt"), "");
}

TEST_F(WindowLogs, MonitorLogPathFollowsTheProjectsFileName)
{
    f.make();
    struct Case
    {
        const char* type;
        int style;
        std::string project;  // empty: unsaved
        std::string expected;
    };
    const std::string d = f.dir.path() + "/";
    const Case cases[] = {
        {"project", 0, d + "office.xml", d + "office.log"},
        {"project", 1, d + "backup.xml.old", d + "backup.html.old"},
        {"project", 2, d + "net", d + "net.log"},
        {"project", 0, d + "sites.xml.d/net.xml", d + "sites.xml.d/net.log"},
        {"no", 0, d + "office.xml", ""},
        {"single", 0, d + "office.xml", "/var/log/orv.log"},
        {"project", 0, "", ""},
    };
    f.options.setString("log_file", "/var/log/orv.log");
    f.prompts.choose(f.dir.file("empty.xml"));
    ASSERT_TRUE(f.trigger("miFileSaveAs"));
    const std::string empty = f.dir.read("empty.xml");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.project);
        f.prompts.answer(false);
        ASSERT_TRUE(f.trigger("miFileNew"));
        if (!c.project.empty()) {
            std::filesystem::create_directories(std::filesystem::path(c.project).parent_path());
            f.dir.write(c.project.substr(d.size()), empty);
            ASSERT_EQ(f.window().project()->openFile(c.project), QplProject::Done);
            ASSERT_EQ(f.window().project()->displayName(), c.project);
        }
        f.options.setString("log_type", c.type);
        f.options.setInt("log_style", c.style);
        f.window().monitorLogPath();
        EXPECT_EQ(f.monitorLog.fileName(), c.expected);
    }
}

} // namespace

namespace {

// The list's columns were fitted to the rows in view only when rows came: a
// longer name further down stayed cut when the user scrolled to it. Scrolled
// by the user's keys (End in the list, then Page Up half way), every cell
// that comes into view shows whole.
TEST(WindowListColumns, ALongerNameScrolledIntoViewShowsWhole)
{
    MainWindowFixture f;
    TFrmMainORV& window = f.make();
    window.resize(900, 600);
    LNDevice* shop = f.addDevice(f.addGroup("servers"), "shop");
    for (int i = 0; i < 80; ++i)
        f.addMonitor(shop, i == 79 || i == 40 ? "m" + std::to_string(i) + " with a much longer name than the others"
                                              : "m" + std::to_string(i));
    f.rebuild();
    f.selectNode(shop->id());
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* list = window.findChild<QTreeView*>("lstMonitors");
    ASSERT_NE(list, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
    // The long names lie below the rows in view.
    ASSERT_FALSE(list->viewport()->rect().intersects(list->visualRect(list->model()->index(40, 0))));
    f.selectRows({0});
    list->setFocus();
    for (const Qt::Key key : {Qt::Key_End, Qt::Key_PageUp}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        QTest::keyClick(window.windowHandle(), key);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
        std::vector<std::string> cut;
        for (const std::string& text : ScreenText::cutTexts(list))
            if (text.find("longer name") != std::string::npos)
                cut.push_back(text);
        EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
        if (key == Qt::Key_End) {
            EXPECT_TRUE(list->viewport()->rect().intersects(list->visualRect(list->model()->index(79, 0))));
        }
    }
}

} // namespace

namespace {

// The texts containing `part` that a view cuts, once the view has had the
// time its fitter needs: empty when none stays cut.
std::vector<std::string> cutWhileShown(QWidget* view, const std::string& part)
{
    std::vector<std::string> cut;
    const auto read = [&] {
        cut.clear();
        for (const std::string& text : ScreenText::cutTexts(view))
            if (text.find(part) != std::string::npos)
                cut.push_back(text);
        return cut.empty();
    };
    (void)QTest::qWaitFor(read, 5000);
    return cut;
}

// The columns were fitted when rows came, changed or were scrolled to: a
// long name that a sort, a group closed above it or rows removed before it
// brought up stayed cut until something else asked for a fit. Whatever
// brings it into view, the tree shows it whole (or cut at its column's
// share of the view, with its tooltip); and in every fitted view of the
// window the long texts the user's keys bring up show so as well.
TEST(WindowListColumns, ALongerNameBroughtIntoViewShowsWhole)
{
    const std::string longName = "zz a device with a much longer name than the others";
    struct Case
    {
        const char* name;
        std::function<void(MainWindowFixture&, LNGroup*)> bring;
    };
    const Case cases[] = {
        {"sorted Z to A", [](MainWindowFixture& f, LNGroup*) { ASSERT_TRUE(f.trigger("tiTreeSortAsc")); }},
        {"the group above closed by its arrow",
         [](MainWindowFixture& f, LNGroup* above) { ASSERT_TRUE(f.clickArrow(above->id())); }},
        {"the group above removed",
         [](MainWindowFixture& f, LNGroup* above) {
             f.selectNode(above->id());
             f.prompts.answer(true);
             ASSERT_TRUE(f.trigger("miGroupRemove"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindowFixture f;
        TFrmMainORV& window = f.make();
        window.resize(900, 600);
        // "alpha" fills the tree's view with more rows than the view
        // measures at once; "beta" below it holds the long name.
        LNGroup* alpha = f.addGroup("alpha");
        for (int i = 0; i < 1200; ++i)
            f.addDevice(alpha, "a" + std::to_string(i));
        f.addDevice(f.addGroup("beta"), longName);
        f.rebuild();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        auto* tree = window.findChild<QTreeView*>("trvNet");
        tree->expandAll();
        tree->scrollToTop();
        QApplication::processEvents();
        LNTreePresenter* presenter = window.treePresenter();
        const auto longRow = [&] {
            for (NetTreeModel::Node* node : presenter->treeModel()->nodesInOrder())
                if (node->caption.startsWith(QString::fromStdString(longName)))
                    return presenter->treeModel()->indexOf(node);
            return QModelIndex();
        };
        ASSERT_FALSE(tree->viewport()->rect().intersects(tree->visualRect(longRow())));
        c.bring(f, alpha);
        QApplication::processEvents();
        ASSERT_TRUE(tree->viewport()->rect().intersects(tree->visualRect(longRow())));
        EXPECT_EQ(cutWhileShown(tree, "much longer"), std::vector<std::string>{});
    }

    // Every fitted view the window has, found by walking it, with rows of
    // long texts below those in view: End brings them up, Home the others.
    MainWindowFixture f;
    TFrmMainORV& window = f.make();
    window.resize(900, 600);
    // More rows than a view measures at once (its header's precision, a
    // thousand rows): the long ones lie beyond what the first fit reads.
    const int rows = 1200;
    LNGroup* group = f.addGroup("servers");
    LNDevice* shop = f.addDevice(group, "shop");
    for (int i = 0; i < rows; ++i)
        f.addDevice(group, i == rows - 1 ? longName : "d" + std::to_string(i));
    for (int i = 0; i < rows; ++i)
        f.addMonitor(shop, i == rows - 1 ? "the last monitor, a much longer name" : "m" + std::to_string(i));
    f.options.setInt("log_limit", rows);
    for (int i = 0; i < rows; ++i)
        f.monitorLog.add(monitorRecord(7, "t" + std::to_string(i), "web", ColorGreen,
                                       i == 0 ? "the oldest result, with a much longer text than the others" : "ok"));
    f.rebuild();
    window.tmrLoggingTimer();
    f.selectNode(shop->id());
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    int walked = 0;
    for (QTreeView* view : window.findChildren<QTreeView*>()) {
        if (ColumnFit::of(view) == nullptr || !view->isVisible() || view->model()->rowCount() == 0)
            continue;
        SCOPED_TRACE(view->objectName().toStdString());
        ++walked;
        view->setFocus();
        for (const Qt::Key key : {Qt::Key_End, Qt::Key_Home, Qt::Key_End}) {
            SCOPED_TRACE(QKeySequence(key).toString().toStdString());
            QTest::keyClick(window.windowHandle(), key);
            EXPECT_EQ(cutWhileShown(view, "much longer"), std::vector<std::string>{});
        }
    }
    // The tree, the monitor list and the monitor log at least.
    EXPECT_GE(walked, 3);
}

} // namespace

namespace {

// What a log list shows of a row, cell by cell: the text, the background,
// the picture, and the whole text a copy takes.
struct ShownLogCell
{
    QString text;
    QColor background;
    QImage picture;
    QByteArray whole;
    bool operator==(const ShownLogCell&) const = default;
};

std::vector<std::vector<ShownLogCell>> shownLogRows(const QTreeWidget* list)
{
    std::vector<std::vector<ShownLogCell>> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        std::vector<ShownLogCell> cells;
        for (int column = 0; column < list->columnCount(); ++column)
            cells.push_back({item->text(column), item->background(column).color(),
                             item->icon(column).pixmap(16).toImage(),
                             item->data(column, WholeTextRole).toByteArray()});
        rows.push_back(cells);
    }
    return rows;
}

// The log lists of a window: the pages' lists, whichever there are.
std::map<std::string, QTreeWidget*> logListsOf(const TFrmMainORV& window)
{
    std::map<std::string, QTreeWidget*> lists;
    for (QTreeWidget* list : window.findChild<QTabWidget*>("pgcLogging")->findChildren<QTreeWidget*>())
        lists[list->objectName().toStdString()] = list;
    return lists;
}

// Records for one log tick of a run: monitor records of two monitors in
// every colour, long and many-line results among them, and action records,
// some failed.
void addTickRecords(MainWindowFixture& f, int tick, int watched, int other)
{
    for (int i = 0; i < 7; ++i) {
        const int n = tick * 7 + i;
        std::string result = "result " + std::to_string(n);
        if (n % 5 == 1)
            result += "\nsecond line";
        if (n % 11 == 3)
            result = std::string(200'000, static_cast<char>('a' + n % 26));
        f.monitorLog.add(monitorRecord(n % 3 == 0 ? other : watched, "t" + std::to_string(n), "web " + std::to_string(n),
                                       ColorGreen + n % 4, result));
        LCActionRecord fired;
        fired.setField("TIME_STAMP", "t" + std::to_string(n));
        fired.setField("ACTION_NAME", "mail " + std::to_string(n));
        fired.setField("MONITOR_NAME", "web");
        fired.setField("RESULT", n % 4 == 2 ? std::string(100'000, 'x') : result);
        fired.setBoolField("IS_ERROR", n % 3 == 1);
        fired.setIntField("ACTION_TYPE", 1 + n % 9);
        f.actionLog.add(fired);
    }
}

} // namespace

// The service's window on no display is not filled while nobody sees it:
// shown after a spell unseen, every log list holds exactly the rows, in the
// order and colours, and with the texts a copy takes, of a window seen all
// along, and shows them alike.
TEST(WindowLogsUnseen, AWindowShownAfterASpellUnseenShowsTheRowsOfOneSeenAllAlong)
{
    MainWindowFixture seen;
    MainWindowFixture unseen;
    seen.make();
    unseen.makeAsService();
    ASSERT_TRUE(unseen.window().firstShowDone());
    std::map<MainWindowFixture*, std::pair<int, int>> monitors;
    for (MainWindowFixture* f : {&seen, &unseen}) {
        f->options.setInt("log_limit", 10);
        LNDevice* device = f->addDevice(f->addGroup("Office"), "server");
        LNMonitor* watched = f->addMonitor(device, "web");
        LNMonitor* other = f->addMonitor(device, "mail");
        f->rebuild();
        f->selectNode(device->id());
        f->selectRows({0});
        monitors[f] = {watched->id(), other->id()};
        f->window().resize(1000, 700);
    }
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&seen.window()));
    ASSERT_FALSE(unseen.window().isVisible());
    for (MainWindowFixture* f : {&seen, &unseen})
        ASSERT_TRUE(f->trigger("miViewThisMonitorLog"));

    for (int tick = 0; tick < 8; ++tick) {
        for (MainWindowFixture* f : {&seen, &unseen}) {
            // A project switch empties the logs in the middle of the run.
            if (tick == 7) {
                f->monitorLog.saveAndClear();
                f->actionLog.saveAndClear();
                f->window().tmrLoggingTimer();
            }
            addTickRecords(*f, tick, monitors[f].first, monitors[f].second);
            f->window().tmrLoggingTimer();
        }
    }
    for (const auto& [name, list] : logListsOf(unseen.window()))
        EXPECT_EQ(list->topLevelItemCount(), 0) << name << " filled while unseen";

    // The user asks for the window from the tray.
    ASSERT_TRUE(unseen.trigger("pmiTrayShow"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&unseen.window()));

    const auto seenLists = logListsOf(seen.window());
    const auto unseenLists = logListsOf(unseen.window());
    ASSERT_EQ(seenLists.size(), unseenLists.size());
    ASSERT_GE(seenLists.size(), 3u);
    for (const auto& [name, list] : seenLists) {
        SCOPED_TRACE(name);
        ASSERT_EQ(unseenLists.count(name), 1u);
        QTreeWidget* shown = unseenLists.at(name);
        const auto expected = shownLogRows(list);
        EXPECT_GT(expected.size(), 1u);
        EXPECT_LE(expected.size(), 10u);
        EXPECT_TRUE(shownLogRows(shown) == expected) << shown->topLevelItemCount() << " rows against "
                                                     << list->topLevelItemCount();
    }

    // On screen, page by page as the user opens them, the same columns
    // show the same rows.
    for (const char* page : {"miViewThisMonitorLog", "miViewAllMonitorLog", "miViewActionLog"}) {
        SCOPED_TRACE(page);
        std::vector<QImage> grabs;
        QTreeWidget* lists[2] = {};
        int i = 0;
        for (MainWindowFixture* f : {&seen, &unseen}) {
            ASSERT_TRUE(f->trigger(page));
            QApplication::processEvents();
            lists[i++] = static_cast<QTreeWidget*>(f->window().findChild<QTabWidget*>("pgcLogging")
                                                       ->currentWidget()
                                                       ->findChild<QTreeWidget*>());
        }
        ASSERT_NE(lists[0], nullptr);
        ASSERT_NE(lists[1], nullptr);
        ASSERT_EQ(lists[0]->size(), lists[1]->size());
        for (int column = 0; column < lists[0]->columnCount(); ++column)
            lists[1]->header()->resizeSection(column, lists[0]->header()->sectionSize(column));
        for (QTreeWidget* list : lists) {
            list->scrollToTop();
            QApplication::processEvents();
            grabs.push_back(list->viewport()->grab().toImage());
        }
        EXPECT_TRUE(grabs[0] == grabs[1]);
    }
}

// A row keeps of a result what it shows and, for a copy, the result whole
// up to a bound: past it, the start and how many bytes were not kept. So a
// thousand rows of results megabytes long hold megabytes, not gigabytes.
TEST_F(WindowLogs, EveryLogRowKeepsABoundedWholeOfItsResultForACopy)
{
    f.make();
    const std::size_t sizes[] = {10, 2'000, kWholeTextBytes, kWholeTextBytes + 1, 2'000'000};
    for (const std::size_t size : sizes) {
        SCOPED_TRACE(size);
        // A multi-byte character across the bound is kept whole or not at all.
        std::string result(size, 'r');
        if (size > 4)
            result.replace(size / 2, 3, "\xE2\x82\xAC");
        if (size > kWholeTextBytes)
            result.replace(kWholeTextBytes - 1, 3, "\xE2\x82\xAC");
        f.monitorLog.add(monitorRecord(1, "t", "web", ColorRed, result));
        LCActionRecord fired;
        fired.setField("TIME_STAMP", "t");
        fired.setField("ACTION_NAME", "file line");
        fired.setField("MONITOR_NAME", "web");
        fired.setField("RESULT", result);
        fired.setBoolField("IS_ERROR", false);
        fired.setIntField("ACTION_TYPE", ActionAlertFile);
        f.actionLog.add(fired);
        f.window().tmrLoggingTimer();

        std::string kept = result;
        if (size > kWholeTextBytes) {
            // The bound falls inside the character: it goes whole.
            kept = result.substr(0, kWholeTextBytes - 1);
            kept += wholeTextCutNote(result.size() - kept.size());
        }
        for (const char* page : {"miViewAllMonitorLog", "miViewActionLog"}) {
            SCOPED_TRACE(page);
            ASSERT_TRUE(f.trigger(page));
            QTreeWidget* l = static_cast<QTreeWidget*>(
                f.window().findChild<QTabWidget*>("pgcLogging")->currentWidget()->findChild<QTreeWidget*>());
            ASSERT_NE(l, nullptr);
            ASSERT_GT(l->topLevelItemCount(), 0);
            QTreeWidgetItem* row = l->topLevelItem(0);
            std::size_t held = 0;
            for (int column = 0; column < l->columnCount(); ++column)
                held += static_cast<std::size_t>(row->data(column, WholeTextRole).toByteArray().size());
            EXPECT_LE(held, kWholeTextBytes + wholeTextCutNote(result.size()).size());
            l->clearSelection();
            row->setSelected(true);
            QApplication::clipboard()->clear();
            ASSERT_TRUE(f.trigger("pmiCopyFromLog"));
            const QString copied = QApplication::clipboard()->text();
            EXPECT_TRUE(copied.endsWith(" " + QString::fromStdString(kept))) << copied.right(80).toStdString();
        }
    }
}
