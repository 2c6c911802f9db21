// The main window's monitor panel, list hints, tree drawing, activity page,
// eye, companion programs and the action commands on selected monitors.
#include "support/MainWindowFixture.h"

#include "TempDir.h"
#include "logs/LCMonitorRecord.h"
#include "model/LNAction.h"
#include "model/LNDevice.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"
#include "project/LNActionFactory.h"
#include "project/QplProject.h"
#include "views/EngineMessageEvent.h"
#include "views/OrvIcons.h"
#include "views/OrvStrings.h"
#include "forms/ElidedLabel.h"
#include "ScriptedPeer.h"
#include "common/LCUtils.h"
#include "platform/SystemTime.h"
#include "qt/ScreenText.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QPainter>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// A left click's release, as the strip takes it.
void releaseAt(QWidget* widget, const QPoint& at)
{
    // A mouse of its own: Qt's default one outlives the application and
    // fails at exit.
    const QPointingDevice mouse("test mouse", 1, QInputDevice::DeviceType::Mouse, QPointingDevice::PointerType::Generic,
                                QInputDevice::Capability::Position, 1, 3);
    // The release carries the same point in widget, window and screen coordinates. Only a release
    // is sent, with no press before it, because the strip acts on the release.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), QPointF(at), QPointF(widget->mapToGlobal(at)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier, &mouse);
    // sendEvent delivers at once, so when releaseAt returns the strip has already handled the
    // click and the labels can be read without running the event loop.
    QApplication::sendEvent(widget, &release);
}

// Returns the count as a size_t so it compares with the table's unsigned line counts. For a hint
// with two "<br>" it gives 2, which means three lines.
std::size_t count(const QString& text, const QString& part)
{
    return static_cast<std::size_t>(text.count(part));
}

// Each test gets a fresh 1000 by 700 window holding one group "office" with one device "server" at
// 192.0.2.10. Monitors are added only through monitors(), so that device's list is the only one
// the tests read.
struct Panel : ::testing::Test
{
    MainWindowFixture f;
    // Set in SetUp; every monitor made by monitors() belongs to this device.
    LNDevice* device = nullptr;

    void SetUp() override
    {
        TFrmMainORV& window = f.make();
        // A fixed size gives the list, the strip and the panel the same room in every run, which
        // the pixel positions and widths below depend on.
        window.resize(1000, 700);
        device = f.addDevice(f.addGroup("office"), "server", "192.0.2.10");
    }

    // Monitors of the device in list order, the list showing them.
    std::vector<LNMonitor*> monitors(int n, int kind = MonitorTcp)
    {
        // The monitors are named m0, m1, ... in the order they are made, so row i of the list
        // shows made[i] and hints can be checked for "m" plus the row number.
        std::vector<LNMonitor*> made;
        for (int i = 0; i < n; ++i) {
            made.push_back(f.addMonitor(device, "m" + std::to_string(i)));
            made.back()->setMonitorKind(kind);
        }
        // The views are rebuilt only after all monitors exist, and selecting the device fills the
        // list. Without these two calls the new monitors would be in the model but not in the
        // list.
        f.rebuild();
        f.selectNode(device->id());
        return made;
    }
    QLabel* label(const char* name) const { return f.window().findChild<QLabel*>(name); }
    std::string text(const char* name) const { return label(name)->text().toStdString(); }
    // Reads the loaded language's text for a key, so expected captions follow whatever language
    // the fixture loaded.
    std::string language(const char* key) { return f.language.getText(key); }

    static void paint(LNMonitor* monitor, int color)
    {
        // Changes only the model's result and posts no engine message. Views show the new colour
        // only once they are refreshed or a result message is posted for the monitor.
        monitor->changeResult([&](LNMonitor::Result& r) {
            r.runState = RunScheduled;
            r.color = color;
            r.statusText = "Replied";
        });
    }
    // One check per colour given, a second apart.
    static void history(LNMonitor* monitor, const std::vector<int>& colors)
    {
        // Every check gets the same wall-clock time. Only the tick moves, by 1000 per colour, so
        // three colours are recorded at ticks 1000, 2000 and 3000.
        platform::SystemTime at = platform::localNow();
        std::uint32_t tick = 1000;
        for (int color : colors) {
            paint(monitor, color);
            monitor->updateStatistics(at, tick);
            tick += 1000;
        }
    }
    void showActivityPage()
    {
        // The menu item switches to the activity page, and processing events lets the page become
        // visible.
        ASSERT_TRUE(f.trigger("miViewActivityLog"));
        QApplication::processEvents();
        // The logging timer's handler is called directly, so the page is filled at once instead of
        // waiting for the timer.
        f.window().tmrLoggingTimer();
    }
};

// ---- activity page ----------------------------------------------------

struct Counts
{
    // The colours of one monitor's history, with the texts its four counter labels must show.
    std::vector<int> colors;
    const char* green;
    const char* red;
    const char* black;
    const char* total;
};

// Each percentage is rounded half up. 3 of 4 gives 75%. 2 of 3 (66.7%) gives 67% and 1 of 3
// (33.3%) gives 33%. 7 of 8 (87.5%) gives 88% and 1 of 8 (12.5%) gives 13%, so both halves in the
// last row round up.
TEST_F(Panel, ActivityCountersShowEachColoursShareRoundedHalfUp)
{
    const Counts table[] = {
        {{ColorGreen, ColorGreen, ColorRed, ColorGreen}, "3 (75%)", "1 (25%)", "0 (0%)", "4"},
        {{ColorGreen, ColorRed, ColorRed}, "1 (33%)", "2 (67%)", "0 (0%)", "3"},
        {{ColorBlack, ColorGreen, ColorGreen, ColorGreen, ColorGreen, ColorGreen, ColorGreen, ColorGreen},
         "7 (88%)", "0 (0%)", "1 (13%)", "8"},
    };
    // Row i gets the history of table[i]; monitors() keeps list order equal to the order they were
    // made.
    std::vector<LNMonitor*> list = monitors(3);
    for (std::size_t i = 0; i < 3; ++i)
        history(list[i], table[i].colors);
    showActivityPage();
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        f.selectRows({static_cast<int>(i)});
        // Changing the selection alone is not relied on here: a timer tick refreshes the page for
        // the newly selected row.
        f.window().tmrLoggingTimer();
        EXPECT_EQ(text("lblALTimesGreenV"), table[i].green);
        EXPECT_EQ(text("lblALTimesRedV"), table[i].red);
        EXPECT_EQ(text("lblALTimesBlackV"), table[i].black);
        EXPECT_EQ(text("lblALTotalTimesV"), table[i].total);
        // A first time is shown once any history exists; its exact text depends on the clock, so
        // only the "-" placeholder is ruled out.
        EXPECT_NE(text("lblALFirstTimeV"), "-");
        // With no run picked, the range label shows the prompt text, not a time range.
        EXPECT_EQ(text("lblALFromTo"), language("MainSelectBlock"));
    }
    // No single monitor: the page is empty again.
    f.selectRows({0, 1});
    // With two rows selected the page treats it as no single monitor, and every value falls back
    // to "-".
    f.window().tmrLoggingTimer();
    for (const char* name : {"lblALTimesGreenV", "lblALTotalTimesV", "lblALFirstTimeV"})
        EXPECT_EQ(text(name), "-") << name;
}

TEST_F(Panel, AStripClickPicksARunOnlyWithOneMonitorSelected)
{
    std::vector<LNMonitor*> list = monitors(2);
    history(list[0], {ColorGreen, ColorGreen, ColorRed});
    history(list[1], {ColorRed});
    showActivityPage();
    f.selectRows({0});
    f.window().tmrLoggingTimer();
    auto* strip = f.window().findChild<QWidget*>("imgALDiagram");
    ASSERT_NE(strip, nullptr);
    // The strip must be at least this size so that the click at (4, 4) lands inside its first
    // cell.
    ASSERT_GE(strip->width(), 40);
    ASSERT_GE(strip->height(), 14);
    // The strip as drawn before any click, so a change of picture after the click can be detected.
    const QImage before = strip->grab().toImage();

    // The first cell: the green run, from its start to the red run's.
    releaseAt(strip, QPoint(4, 4));
    // After the click the label shows a "from - to" range in place of the prompt.
    const std::string range = text("lblALFromTo");
    EXPECT_NE(range, language("MainSelectBlock"));
    EXPECT_NE(range.find(" - "), std::string::npos);
    // The picked run is drawn differently, so the strip's picture changes.
    EXPECT_NE(strip->grab().toImage(), before);

    f.selectRows({0, 1});
    // Taken after the selection changes and before the click, so the comparison below sees only
    // what the click did.
    const QImage two = strip->grab().toImage();
    const std::string shown = text("lblALFromTo");
    releaseAt(strip, QPoint(4, 4));
    // With two monitors selected the click changes neither the range text nor the strip.
    EXPECT_EQ(text("lblALFromTo"), shown);
    EXPECT_EQ(strip->grab().toImage(), two);
}

TEST_F(Panel, ClearDiagramEmptiesTheHistoryButKeepsTheCounts)
{
    std::vector<LNMonitor*> list = monitors(2);
    history(list[0], {ColorGreen, ColorRed});
    history(list[1], {ColorGreen});
    showActivityPage();
    // Two selected: nothing is cleared.
    f.selectRows({0, 1});
    // With two rows selected the command leaves the first monitor's two history entries untouched.
    ASSERT_TRUE(f.trigger("tiALClearDiagram"));
    EXPECT_EQ(list[0]->statistics().history.size(), 2u);

    f.selectRows({0});
    ASSERT_TRUE(f.trigger("tiALClearDiagram"));
    // The history is emptied but the green and red counts of the same two checks stay 1 and 1.
    // Only the selected monitor is cleared; the other keeps its one entry.
    const LNMonStat stat = list[0]->statistics();
    EXPECT_TRUE(stat.history.empty());
    EXPECT_EQ(stat.greenCount, 1);
    EXPECT_EQ(stat.redCount, 1);
    EXPECT_EQ(list[1]->statistics().history.size(), 1u);
}

// Selecting another monitor shows it on an empty page first: a monitor
// without history shows no figures and an empty strip, and the run picked
// on the last monitor is not picked on the next.
TEST_F(Panel, AnotherMonitorIsShownOnAnEmptyActivityPage)
{
    std::vector<LNMonitor*> list = monitors(3);
    history(list[0], {ColorGreen, ColorGreen, ColorRed});
    history(list[2], {ColorRed, ColorGreen, ColorGreen});
    showActivityPage();
    auto* strip = f.window().findChild<QWidget*>("imgALDiagram");
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(strip->isVisible());
    // The strip before any monitor is selected. It is the reference picture for an empty strip.
    const QImage empty = strip->grab().toImage();
    const char* const values[] = {"lblALFirstTimeV",  "lblALLastTimeV", "lblALTotalTimeV", "lblALTimesGreenV",
                                  "lblALTimesRedV",   "lblALTimesBlackV", "lblALTotalTimesV"};
    // True when no run is picked and the strip shows some history, which is different from the
    // empty picture.
    const auto shownAsNew = [&](const QImage& image) {
        return text("lblALFromTo") == language("MainSelectBlock") && image != empty;
    };

    f.selectRows({2});
    const QImage third = strip->grab().toImage();
    EXPECT_TRUE(shownAsNew(third));
    // The third monitor's history is red, green, green, so 1 of 3 is red and shown as 33%.
    EXPECT_EQ(text("lblALTimesRedV"), "1 (33%)");

    // A run picked on the first monitor.
    f.selectRows({0});
    // The same first-cell click as in the strip test, picking a run of the first monitor.
    releaseAt(strip, QPoint(4, 4));
    ASSERT_NE(text("lblALFromTo"), language("MainSelectBlock"));

    f.selectRows({2});
    // Going back to the third monitor drops the pick. The strip must match the picture taken when
    // the third monitor was first shown alone.
    EXPECT_EQ(text("lblALFromTo"), language("MainSelectBlock")) << "the first monitor's run stays picked";
    EXPECT_TRUE(strip->grab().toImage() == third) << "the strip as the third monitor shows alone";
    EXPECT_EQ(text("lblALTimesRedV"), "1 (33%)");

    f.selectRows({0});
    releaseAt(strip, QPoint(4, 4));
    ASSERT_NE(text("lblALFromTo"), language("MainSelectBlock"));
    // The second monitor has no history, so every value shows "-" and the strip matches the empty
    // picture.
    f.selectRows({1});
    for (const char* name : values)
        EXPECT_EQ(text(name), "-") << name;
    EXPECT_EQ(text("lblALFromTo"), language("MainSelectBlock"));
    EXPECT_TRUE(strip->grab().toImage() == empty) << "the strip of a monitor without history is empty";
}

// ---- eye ----------------------------------------------------------------

TEST_F(Panel, ANewRecordBlinksTheEyeOnceAndAtMostOnceASecond)
{
    auto* eye = f.window().findChild<QTimer*>("tmrEyeWink");
    ASSERT_NE(eye, nullptr);
    // A tick with an empty log must not start the blink.
    f.window().tmrLoggingTimer();
    EXPECT_FALSE(eye->isActive()) << "no record, no blink";

    LCMonitorRecord record;
    record.setField("MONITOR_NAME", "web");
    record.setIntField("ID", 99);
    // A record added to the monitor log and then a logging tick start the eye's timer.
    f.monitorLog.add(record);
    f.window().tmrLoggingTimer();
    ASSERT_TRUE(eye->isActive());
    QAction* item = f.action("tiAllMonitorLog");
    // The cache key of the item's icon at rest. Any blinking frame must give a different key, and
    // the resting key must come back after the blink.
    const qint64 rest = item->icon().cacheKey();
    // The eye's frame before the first wink tick; the ticks below should add 1, 2, 1, 0.
    std::vector<int> shown{f.window().eyeImageIndex()};
    for (int tick = 0; tick < 4; ++tick) {
        // Each call is one wink tick. The timer stays active through the four ticks of the
        // sequence 0, 1, 2, 1, 0.
        f.window().tmrEyeWinkTimer();
        shown.push_back(f.window().eyeImageIndex());
        EXPECT_TRUE(eye->isActive()) << "tick " << tick;
        if (shown.back() != 0) {
            EXPECT_NE(item->icon().cacheKey(), rest) << "tick " << tick;
        }
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 1, 0}));
    EXPECT_EQ(item->icon().cacheKey(), rest) << "the item's own picture between blinks";
    // The fifth tick ends the blink: the timer stops and the frame is back at 0.
    f.window().tmrEyeWinkTimer();
    EXPECT_FALSE(eye->isActive());
    EXPECT_EQ(f.window().eyeImageIndex(), 0);

    // Half a second later another record: not yet.
    f.monitorLog.add(record);
    // A record right after a blink, with the next logging tick, must not start the eye again yet.
    f.window().tmrLoggingTimer();
    EXPECT_FALSE(eye->isActive());
    f.monitorLog.add(record);
    f.window().tmrLoggingTimer();
    EXPECT_TRUE(eye->isActive());
}

// ---- hints --------------------------------------------------------------

TEST_F(Panel, HintLinesFollowKindDescriptionAndActions)
{
    struct Case
    {
        // The monitor kind, its description, whether it gets an action, and the number of lines
        // its hint must have.
        int kind;
        const char* description;
        bool action;
        std::size_t lines;
    };
    const Case table[] = {
        {MonitorEventLog, "", false, 2},   // no time-out for a local kind
        {MonitorTcp, "", false, 3},        // a network kind waits for an answer
        {MonitorEventLog, "front door", false, 3},
        {MonitorEventLog, "", true, 3},
    };
    // The four monitors are made with the default kind, and their kind is then set from the table.
    std::vector<LNMonitor*> list = monitors(4);
    for (std::size_t i = 0; i < 4; ++i) {
        list[i]->setMonitorKind(table[i].kind);
        list[i]->setDescription(table[i].description);
        if (table[i].action) {
            LNAction* action = LNActionFactory::create(ActionExecApp, list[i]);
            action->setName("beep");
            ASSERT_TRUE(list[i]->addAction(action));
        }
    }
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const QString hint = f.window().monitorHint(static_cast<int>(i));
        // Lines are separated by "<br>", so the line count is the number of breaks plus one.
        EXPECT_EQ(count(hint, "<br>") + 1, table[i].lines) << hint.toStdString();
        EXPECT_TRUE(hint.startsWith("<b>" + QString::fromStdString(language("MainWordMonitor")) + ":</b> m"));
        // The device's name and address follow " @ " written in navy as an HTML colour.
        EXPECT_TRUE(hint.contains("<font color=\"#000080\"> @ </font>server (192.0.2.10)"));
        // The colour must be written as an HTML colour, not as a colour name.
        EXPECT_FALSE(hint.contains("clNavy"));
        // A non-empty description adds a line shown in grey.
        if (*table[i].description) {
            EXPECT_TRUE(hint.contains("<font color=\"#808080\">")) << hint.toStdString();
        }
    }
    // Rows past the end and negative rows both give an empty hint.
    EXPECT_TRUE(f.window().monitorHint(99).isEmpty());
    EXPECT_TRUE(f.window().monitorHint(-1).isEmpty());
}

TEST_F(Panel, HintNamesTheColoursAnActionFiresOnOrNever)
{
    LNMonitor* monitor = monitors(1).front();
    // An action with no colour set must still be listed, with the word for "never" in grey.
    LNAction* never = LNActionFactory::create(ActionExecApp, monitor);
    never->setName("idle");
    never->setGreen(false);
    never->setRed(false);
    never->setBlack(false);
    // An action firing on green and black lists both colour words, each in its own colour, in
    // green then black order.
    LNAction* both = LNActionFactory::create(ActionExecApp, monitor);
    both->setName("page");
    both->setGreen(true);
    both->setRed(false);
    both->setBlack(true);
    ASSERT_TRUE(monitor->addAction(never));
    ASSERT_TRUE(monitor->addAction(both));
    const QString hint = f.window().monitorHint(0);
    const QString green = QString::fromStdString(language("MainWordGreen"));
    const QString black = QString::fromStdString(language("MainWordBlack"));
    const QString nothing = QString::fromStdString(language("MainWordNever"));
    EXPECT_TRUE(hint.contains("<li>idle (<font color=\"#808080\">" + nothing + "</font>)")) << hint.toStdString();
    EXPECT_TRUE(hint.contains("<li>page (<font color=\"#008000\">" + green + "</font> <font color=\"#000000\">" +
                              black + "</font>)"))
        << hint.toStdString();
    // The action list is the last part of the hint.
    EXPECT_TRUE(hint.endsWith("</ul>"));
    // Actions are listed in the order they were added to the monitor.
    EXPECT_LT(hint.indexOf("<li>idle"), hint.indexOf("<li>page"));
}

TEST_F(Panel, MarkupInNamesShowsLiterally)
{
    LNMonitor* monitor = monitors(1).front();
    // Names and a description that look like HTML tags. The hint must escape them.
    monitor->setName("<b>R&D");
    monitor->setDescription("<i>x</i>");
    LNAction* action = LNActionFactory::create(ActionExecApp, monitor);
    action->setName("<script>");
    ASSERT_TRUE(monitor->addAction(action));
    QTextDocument shown;
    // Rendering the hint as HTML and reading it back as plain text shows the tags literally only
    // if the hint escaped them. Unescaped tags would be taken as markup and disappear.
    shown.setHtml(f.window().monitorHint(0));
    const QString plain = shown.toPlainText();
    EXPECT_TRUE(plain.contains("<b>R&D @ server")) << plain.toStdString();
    EXPECT_TRUE(plain.contains("<i>x</i>")) << plain.toStdString();
    EXPECT_TRUE(plain.contains("<script>")) << plain.toStdString();
}

TEST_F(Panel, TheListShowsTheRowsHintAndNoneOffTheRows)
{
    monitors(2);
    auto* list = f.window().findChild<QTreeView*>("lstMonitors");
    QWidget* viewport = list->viewport();
    // Column 1 of row 1 is used, so the hint is looked up by the row under the pointer and not
    // only in the first column.
    const QRect row = list->visualRect(list->model()->index(1, 1));
    ASSERT_TRUE(row.isValid());
    QHelpEvent over(QEvent::ToolTip, row.center(), viewport->mapToGlobal(row.center()));
    // A tooltip help event sent to the viewport is how the list is asked for the hint under the
    // pointer.
    QApplication::sendEvent(viewport, &over);
    EXPECT_EQ(QToolTip::text(), f.window().monitorHint(1));
    EXPECT_TRUE(QToolTip::text().contains("m1"));

    // Near the bottom of the viewport, below the two rows, where the list has no row.
    const QPoint below(row.center().x(), viewport->height() - 2);
    QHelpEvent off(QEvent::ToolTip, below, viewport->mapToGlobal(below));
    QApplication::sendEvent(viewport, &off);
    // The tooltip can take a while to hide, so the check waits for the text to empty.
    EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::text().isEmpty(); }, 10000)) << "the hint goes off the rows";
}

// The text a list cell shows, found by its column's caption; empty when the
// column is not shown.
std::string cellText(const QTreeView* list, int row, const QString& caption)
{
    // Columns are matched by their header caption and hidden columns are skipped. A hidden column
    // and a missing one both give an empty string.
    const QAbstractItemModel* model = list->model();
    for (int column = 0; column < model->columnCount(); ++column)
        if (!list->isColumnHidden(column) && model->headerData(column, Qt::Horizontal).toString() == caption)
            return model->index(row, column).data().toString().toStdString();
    return {};
}

// The row's hint as the list shows it with the pointer resting on the row,
// as plain text.
std::string shownHint(QTreeView* list, int row)
{
    QWidget* viewport = list->viewport();
    // Column 0 of the row is used. A row outside the view has no valid rectangle and gives an
    // empty hint.
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    if (!rect.isValid())
        return {};
    QHelpEvent over(QEvent::ToolTip, rect.center(), viewport->mapToGlobal(rect.center()));
    QApplication::sendEvent(viewport, &over);
    QTextDocument shown;
    // The HTML tooltip is turned into plain text so hint parts can be searched as plain strings.
    shown.setHtml(QToolTip::text());
    return shown.toPlainText().toStdString();
}

// The list's "Time stamp" is when the monitor's colour last changed, as the
// help says: a check that brings the same colour again leaves it, one that
// brings another colour sets it. The row's hint shows what the help says it
// does, that time among it. Checked by the engine against a server of the
// test's own on this computer, which then goes away.
TEST(MonitorListTimes, TheTimeStampAndTheHintShowTheLastChangeOfColour)
{
    // Held in a unique_ptr so that a step can destroy the server mid-test, after which checks of
    // its port go red.
    auto service = std::make_unique<ScriptedPeer>(std::vector<ScriptedPeer::Step>{ScriptedPeer::expect("\r\n"), ScriptedPeer::send("+OK\r\n")});
    MainWindowFixture f;
    TFrmMainORV& window = f.make();
    window.resize(1600, 700);
    LNDevice* device = f.addDevice(f.addGroup("office"), "server");
    LNMonitor* monitor = f.addMonitor(device, "web", service->port());
    // With this interval the monitor is checked only by the start below and by explicit check
    // commands, so each step's result comes from its own check.
    monitor->setInterval(3600);  // checked when asked only
    monitor->setDescription("front door");
    // The action fires only on red, so the hint must list it with the word for red alone.
    LNAction* action = LNActionFactory::create(ActionExecApp, monitor);
    action->setName("page the admin");
    action->setGreen(false);
    action->setRed(true);
    action->setBlack(false);
    ASSERT_TRUE(monitor->addAction(action));
    f.rebuild();
    f.selectNode(device->id());
    ASSERT_EQ(f.rowCount(), 1);
    auto* list = window.findChild<QTreeView*>("lstMonitors");
    ASSERT_NE(list, nullptr);
    // Runs the event loop in 20 ms slices until the condition holds or 60 seconds pass, and
    // returns the condition's final value.
    const auto processUntil = [](const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    };
    const auto counts = [&] { return cellText(list, 0, "Green/Red/Black"); };
    const auto stamp = [&] { return cellText(list, 0, "Time stamp"); };

    window.treeInterface()->startPendingMonitors(true);
    // Waits for both the model's green and a filled counts cell, because the model can turn green
    // before the list shows the result.
    ASSERT_TRUE(processUntil([&] { return monitor->color() == ColorGreen && !counts().empty(); }))
        << "colour " << monitor->color() << ", counts \"" << counts() << "\", " << monitor->result().statusText;
    // Delivers the repaint queued behind the result before the list cell is read.
    QCoreApplication::sendPostedEvents();
    const std::string firstChange = stamp();
    ASSERT_FALSE(firstChange.empty()) << "no Time stamp column shown";
    // The list shows the time of the colour change through the same formatter as the result's
    // last-change field.
    EXPECT_EQ(firstChange, dateTimeText(monitor->result().lastChange));

    struct Step
    {
        const char* what;
        std::function<void()> before;
        int color;
        bool changes;
    };
    // Green again and red again must keep the stamp. Stopping the server turns the monitor red and
    // must set a new stamp.
    const Step steps[] = {
        {"green again", [] {}, ColorGreen, false},
        {"the server gone: red", [&] { service.reset(); }, ColorRed, true},
        {"red again", [] {}, ColorRed, false},
    };
    std::string lastChange = firstChange;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // The clock has moved on past the last change: a stamp of each
        // check would read otherwise.
        ASSERT_TRUE(processUntil([&] { return dateTimeText(platform::localNow()) != lastChange; }));
        step.before();
        // Taken before the check is asked for, so a changed counts cell shows that this check's
        // result has arrived.
        const std::string countsBefore = counts();
        const std::string clockBefore = dateTimeText(platform::localNow());
        f.selectRows({0});
        ASSERT_TRUE(f.trigger("miMonitorCheck"));
        // Both a new counts text and the scheduled state are needed, so the check has finished and
        // its result reached the list.
        ASSERT_TRUE(processUntil([&] { return counts() != countsBefore && monitor->runState() == RunScheduled; }))
            << "the check's result never reached the list";
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(monitor->color(), step.color);
        const std::string now = stamp();
        if (step.changes) {
            EXPECT_NE(now, lastChange);
            // "YYYY-MM-DD hh:mm:ss" sorts as time does.
            EXPECT_GE(now, clockBefore);
            EXPECT_LE(now, dateTimeText(platform::localNow()));
        } else {
            EXPECT_EQ(now, lastChange);
        }
        lastChange = now;

        // The hint: the monitor with its device and address, its interval
        // and time-out, when its colour last changed, its description and
        // its actions with the colours they run on.
        const std::string hint = shownHint(list, 0);
        // Each part must appear in the plain-text hint. Together they cover the name, device and
        // address, interval, time-out, last change, description and the action with its colour.
        for (const std::string& part :
             {monitor->name() + " @ " + device->name() + " (" + monitor->ipAddress() + ")",
              std::to_string(monitor->interval()), std::to_string(monitor->timeout()), lastChange,
              monitor->description(), action->name() + " (" + f.language.getText("MainWordRed") + ")"})
            EXPECT_NE(hint.find(part), std::string::npos) << "\"" << part << "\" not in the hint: " << hint;
    }
    // The start gave one green and the first step another: 2 green. The second and third steps
    // give 2 red.
    EXPECT_EQ(monitor->statistics().greenCount, 2);
    EXPECT_EQ(monitor->statistics().redCount, 2);
    // Hides the tooltip left by shownHint so it does not stay on screen after this test.
    QToolTip::hideText();
}

// ---- monitor panel ---------------------------------------------------------

TEST_F(Panel, PanelShowsTheOneMonitorOrHowManyAreSelected)
{
    std::vector<LNMonitor*> list = monitors(3);
    // Only m1 is red; the other two keep their first result.
    paint(list[1], ColorRed);
    const char* const boxes[] = {"imgMCBox", "imgMCBoxGreen", "imgMCBoxRed", "imgMCBoxBlack"};
    // The names of the panel's colour boxes that are not hidden.
    const auto shownBoxes = [&] {
        std::vector<std::string> shown;
        for (const char* name : boxes)
            if (!label(name)->isHidden())
                shown.push_back(name);
        return shown;
    };

    // With one row selected the panel shows that monitor's name, device and status, only the box
    // of its colour, and an underlined name.
    f.selectRows({1});
    f.window().refreshMonitorPanel();
    EXPECT_EQ(text("lblMCName"), "m1 @ server");
    EXPECT_EQ(text("lblMCResult"), "Replied");
    EXPECT_EQ(shownBoxes(), std::vector<std::string>{"imgMCBoxRed"});
    EXPECT_TRUE(label("lblMCName")->font().underline());

    // With several rows selected the name line shows how many are selected and the result is
    // empty. The neutral box is shown and the name is not underlined.
    f.selectRows({0, 1, 2});
    f.window().refreshMonitorPanel();
    EXPECT_EQ(text("lblMCName"), "3 " + language("MainMonitorsSelected"));
    EXPECT_EQ(text("lblMCResult"), "");
    EXPECT_EQ(shownBoxes(), std::vector<std::string>{"imgMCBox"});
    EXPECT_FALSE(label("lblMCName")->font().underline());

    // With nothing selected the line counts the monitors in the list.
    f.selectRows({});
    f.window().refreshMonitorPanel();
    EXPECT_EQ(text("lblMCName"), "3 " + language("MainMonitorsInList"));

    // A long name is cut.
    list[0]->setName(std::string(120, 'n'));
    f.selectRows({0});
    f.window().refreshMonitorPanel();
    EXPECT_EQ(label("lblMCName")->text().size(), 99);
}

// "1 monitor in the li…": the count line was cut though the panel had room
// beside it, at a usual window size and in a narrow window (420 to 520
// pixels wide). Whatever the path and description above and below it
// hold, the panel shows the count whole wherever its line has the room,
// and where it truly has not, cut with "…" and whole in its tooltip.
TEST_F(Panel, TheCountShowsWholeWhereThePanelHasRoom)
{
    std::vector<LNMonitor*> list = monitors(1);
    TFrmMainORV& window = f.window();
    // The window is shown so the layout gives the panel and its labels their real widths.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* panel = window.findChild<QWidget*>("pnlMonitorControl");
    ASSERT_NE(panel, nullptr);
    struct Case
    {
        const char* what;
        std::string groupName;
        std::string description;
        std::vector<int> rows;
    };
    const Case cases[] = {
        {"short path, nothing selected", "office", "", {}},
        {"a long group name in the path", std::string(200, 'g'), "", {}},
        {"a long description", "office", std::string(300, 'd'), {}},
        {"a long word in both", std::string(200, 'g'), std::string(300, 'd'), {}},
    };
    int whole = 0;
    for (const int width : {1000, 520, 480, 450, 420}) {
        window.resize(width, 700);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(width) + " pixels");
            // The group name feeds the path shown above the count. The same description goes on
            // both the monitor and its device.
            device->parentGroup()->setName(c.groupName);
            list[0]->setDescription(c.description);
            device->setDescription(c.description);
            // The views are rebuilt and the device selected again so the panel shows the new group
            // name and descriptions.
            f.rebuild();
            f.selectNode(device->id());
            f.selectRows(c.rows);
            window.refreshMonitorPanel();
            // Layout requests are delivered first, so the widths read below match the new texts.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QApplication::processEvents();
            // With one monitor in the list the count uses the singular text.
            const std::string count = "1 " + language("MainMonitorsInListOne");
            ASSERT_EQ(text("lblMCName"), count);
            const auto* name = qobject_cast<const ElidedLabel*>(label("lblMCName"));
            ASSERT_NE(name, nullptr);
            // The count's line: the panel's width but for its margins and
            // the colour box before the count (the result beside it is empty).
            const QMargins margins = panel->layout()->contentsMargins();
            // The room the count has is the panel's width minus its margins, the box before the
            // count and two spacings. The spacing can be negative when the layout sets none, so it
            // is clamped at 0. For example, 400 minus margins 9 and 9, a 16-pixel box and two
            // spacings of 6 leaves 354.
            const int room = panel->width() - margins.left() - margins.right() - label("imgMCBox")->width() -
                             2 * std::max(0, panel->layout()->spacing());
            // The size hint is the width of the whole count, so this branch is the case where the
            // count fits.
            if (room >= name->sizeHint().width()) {
                ++whole;
                EXPECT_EQ(name->shownText().toStdString(), count) << "room " << room << ", label " << name->width();
                std::vector<std::string> cut;
                // Lines that start with the label's object name are the ones reporting that this
                // label is cut.
                for (const std::string& line : ScreenText::cutTexts(panel))
                    if (line.rfind("lblMCName", 0) == 0)
                        cut.push_back(line);
                EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
            } else {
                // Without room the shown text must end in an ellipsis, and the full count must be
                // in the tooltip.
                EXPECT_TRUE(name->shownText().endsWith(QChar(0x2026))) << name->shownText().toStdString();
                QHelpEvent help(QEvent::ToolTip, name->rect().center(), name->mapToGlobal(name->rect().center()));
                QApplication::sendEvent(const_cast<ElidedLabel*>(name), &help);
                EXPECT_TRUE(QToolTip::isVisible());
                QTextDocument tip;
                tip.setHtml(QToolTip::text());
                // Zero-width spaces in the tooltip are removed before it is compared with the
                // count.
                EXPECT_EQ(tip.toPlainText().remove(QChar(0x200B)).toStdString(), count);
                QToolTip::hideText();
            }
        }
    }
    // The narrow widths are no excuse: the count has its room there too.
    EXPECT_GT(whole, 8);
}

TEST_F(Panel, PanelButtonsFollowTheirMenuItems)
{
    monitors(2);
    f.selectRows({});
    f.window().refreshMonitorPanel();
    // Each entry is "menu item:button". The part before the colon names the item and the rest
    // names the panel button.
    for (const char* pair : {"miMonitorRemove:imgMCRemove", "miMonitorCheck:imgMCRun", "miMonitorStop:imgMCStop"}) {
        // This constructor takes only the characters before the colon.
        const std::string item(pair, std::string(pair).find(':'));
        const std::string button = std::string(pair).substr(item.size() + 1);
        auto* b = f.window().findChild<QWidget*>(QString::fromStdString(button));
        ASSERT_NE(b, nullptr) << button;
        EXPECT_EQ(b->isEnabled(), f.action(item)->isEnabled()) << button;
        // With nothing selected every button must be disabled, just as its menu item is.
        EXPECT_FALSE(b->isEnabled()) << button;
    }
    f.selectRows({0});
    f.window().refreshMonitorPanel();
    // With one row selected, remove and run become available. Stop is not checked here.
    EXPECT_TRUE(f.window().findChild<QWidget*>("imgMCRemove")->isEnabled());
    EXPECT_TRUE(f.window().findChild<QWidget*>("imgMCRun")->isEnabled());
}

// ---- tree drawing -----------------------------------------------------------

// Whether `patch` appears in `image` pixel for pixel.
bool contains(const QImage& image, const QImage& patch)
{
    // Tries every position where the patch fits and compares pixel by pixel, stopping at the first
    // match. Only exact colour matches count.
    for (int y = 0; y + patch.height() <= image.height(); ++y)
        for (int x = 0; x + patch.width() <= image.width(); ++x) {
            bool same = true;
            for (int py = 0; py < patch.height() && same; ++py)
                for (int px = 0; px < patch.width() && same; ++px)
                    same = image.pixel(x + px, y + py) == patch.pixel(px, py);
            if (same)
                return true;
        }
    return false;
}

// The middle of an overlay's dot as it shows on a white row.
QImage dot(const char* name)
{
    // The icon is painted on a white 16 by 16 picture, so its edges blend as they do on a white
    // tree row.
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    OrvIcons::icon(name, 16).paint(&painter, QRect(0, 0, 16, 16));
    painter.end();
    // The 3 by 3 patch at (11, 11) is the part compared against the tree's rows.
    return picture.copy(11, 11, 3, 3);
}

TEST_F(Panel, TheSelectedNodeHasAFullWidthGreyBarAndDevicesTheirWorstColour)
{
    LNGroup* group = f.addGroup("lab");
    LNDevice* mixed = f.addDevice(group, "mixed", "192.0.2.20");
    LNDevice* red = f.addDevice(group, "red", "192.0.2.21");
    // "mixed" has a red and a black monitor, and "red" has only a red one. The check below expects
    // the black dot, not the red one, on the mixed device.
    paint(f.addMonitor(mixed, "a"), ColorRed);
    paint(f.addMonitor(mixed, "b"), ColorBlack);
    paint(f.addMonitor(red, "c"), ColorRed);
    f.rebuild();
    auto* tree = f.window().findChild<QTreeView*>("trvNet");
    // Expanding the tree makes the device rows visible, so their rectangles are valid and appear
    // in the grab.
    tree->expandAll();
    f.selectNode(red->id());
    QApplication::processEvents();

    const QImage grab = tree->viewport()->grab().toImage();
    const auto rowOf = [&](const LNElement* element) {
        // Walks the visible rows from the top. Qt::UserRole holds each node's element id.
        for (QModelIndex index = tree->model()->index(0, 0); index.isValid(); index = tree->indexBelow(index))
            if (index.data(Qt::UserRole).toInt() == element->id())
                return tree->visualRect(index);
        return QRect();
    };
    const QRect selected = rowOf(red);
    const QRect other = rowOf(mixed);
    ASSERT_TRUE(selected.isValid());
    ASSERT_TRUE(other.isValid());
    const QColor bar(235, 235, 235);
    // The grey bar must cover the selected row from the left edge to the right edge, not only the
    // text.
    for (int x : {0, 1, grab.width() / 2 + 60, grab.width() - 2})
        EXPECT_EQ(QColor(grab.pixel(x, selected.top() + 1)), bar) << "x " << x;
    // A row that is not selected stays white at its right edge.
    EXPECT_EQ(QColor(grab.pixel(grab.width() - 2, other.top() + 1)), QColor(Qt::white));

    const QImage mixedRow = grab.copy(0, other.top(), grab.width(), other.height());
    EXPECT_TRUE(contains(mixedRow, dot("QPL_DEVICE_OVERLAY_BLACK")));
    EXPECT_FALSE(contains(mixedRow, dot("QPL_DEVICE_OVERLAY_RED")));
    const QImage redRow = grab.copy(0, selected.top(), grab.width(), selected.height());
    // A device with only red monitors shows no black dot.
    EXPECT_FALSE(contains(redRow, dot("QPL_DEVICE_OVERLAY_BLACK")));
}

// Counts the paint events of a widget.
struct PaintCounter : QObject
{
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Returning false lets every event, paints included, go on to the viewport.
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// A device's dot is drawn again when its monitors' colours change, whatever
// else is drawn: what the screen shows after the repaint the result causes,
// not a fresh rendering of the whole tree.
TEST_F(Panel, DeviceDotIsRepaintedWhenItsMonitorsColourChanges)
{
    LNMonitor* monitor = monitors(1).front();
    auto* tree = f.window().findChild<QTreeView*>("trvNet");
    tree->expandAll();
    // The device's row is not the selected one: its dot shows on white.
    f.selectNode(1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.window()));
    QWidget* viewport = tree->viewport();
    PaintCounter counter;
    viewport->installEventFilter(&counter);
    // Forcing a first paint and waiting for it means later counts come after the view was drawn
    // once.
    viewport->update();
    ASSERT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }, 60000));

    const auto deviceRow = [&] {
        for (QModelIndex index = tree->model()->index(0, 0); index.isValid(); index = tree->indexBelow(index))
            if (index.data(Qt::UserRole).toInt() == device->id())
                return tree->visualRect(index);
        return QRect();
    };
    // The device's whole row as the window's screen holds it now.
    const auto onScreen = [&] {
        const QRect row = deviceRow();
        // The screen's copy of the window is used rather than rendering the widget again. Only
        // what the repaint after the result put on screen can pass.
        const QImage screen = f.window().screen()->grabWindow(f.window().winId()).toImage().convertToFormat(
            QImage::Format_RGB32);
        // The row's top is mapped from viewport coordinates into window coordinates, where the
        // screen grab's pixels are.
        const QPoint at = viewport->mapTo(&f.window(), QPoint(0, row.top()));
        return screen.copy(at.x(), at.y(), viewport->width(), row.height());
    };
    ASSERT_TRUE(deviceRow().isValid());
    ASSERT_FALSE(onScreen().isNull());

    const struct
    {
        int color;
        const char* before;
        const char* shown;
        const char* gone;
    } steps[] = {
        {ColorGreen, "gray", "QPL_DEVICE_OVERLAY_GREEN", "QPL_DEVICE_OVERLAY_RED"},
        {ColorRed, "green", "QPL_DEVICE_OVERLAY_RED", "QPL_DEVICE_OVERLAY_GREEN"},
        {ColorGreen, "red", "QPL_DEVICE_OVERLAY_GREEN", "QPL_DEVICE_OVERLAY_RED"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.shown);
        // The model gets the new colour before the message is posted, so handling the message
        // finds the colour it announces.
        paint(monitor, step.color);
        LEMessage result;
        result.message = LEMessageSink::WM_MONITOR_RESULT;
        result.text = step.before;
        result.elementId = result.monitorId = monitor->id();
        result.runState = RunScheduled;
        result.color = step.color;
        const int paints = counter.paints;
        QCoreApplication::postEvent(&f.window(), new EngineMessageEvent(result, f.window().engineGeneration()));
        // Waits for any paint after the message. The row is then read from the screen as that
        // paint left it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return counter.paints > paints; }, 60000));
        const QImage row = onScreen();
        EXPECT_TRUE(contains(row, dot(step.shown)));
        EXPECT_FALSE(contains(row, dot(step.gone)));
    }
}

// ---- commands on the selected monitors ------------------------------------

TEST_F(Panel, AddActionGivesEverySelectedMonitorItsOwnAction)
{
    std::vector<LNMonitor*> list = monitors(4);
    f.selectRows({0, 2, 3});
    // The dialog's answer makes one new action for each monitor it is given.
    f.dialogs.answerAddAction([](LNMonitor* monitor) {
        LNAction* action = LNActionFactory::create(ActionExecApp, monitor);
        action->setName("notify");
        return action;
    });
    ASSERT_TRUE(f.trigger("miMonitorAddAction"));
    // The dialog is asked once for the three selected monitors.
    EXPECT_EQ(f.dialogs.asked().back(), "addActions 3");
    for (int i : {0, 2, 3})
        EXPECT_EQ(list[static_cast<std::size_t>(i)]->actionCount(), 1) << i;
    EXPECT_EQ(list[1]->actionCount(), 0);
    // Each monitor holds its own action object, not one shared action.
    EXPECT_NE(list[0]->actionList().front(), list[2]->actionList().front());

    const std::string file = f.dir.file("net.xml");
    // The file prompt answers with this path when the save command asks for one.
    f.prompts.choose(file);
    ASSERT_TRUE(f.trigger("miFileSave"));
    std::ifstream in(file);
    const std::string saved((std::istreambuf_iterator<char>(in)), {});
    std::size_t actions = 0;
    // Counts "<Action " tags in the saved file. Three show that every added action is saved once.
    for (auto at = saved.find("<Action "); at != std::string::npos; at = saved.find("<Action ", at + 1))
        ++actions;
    EXPECT_EQ(actions, 3u);

    // A cancelled dialog adds nothing.
    ASSERT_TRUE(f.trigger("miMonitorAddAction"));
    EXPECT_EQ(list[0]->actionCount(), 1);
}

TEST_F(Panel, EnableActionsSetsEveryActionOfTheSelectedMonitors)
{
    std::vector<LNMonitor*> list = monitors(2);
    for (LNMonitor* monitor : list)
        for (int i = 0; i < 2; ++i) {
            // Two disabled actions on each monitor. Only those of the selected row may become
            // enabled.
            LNAction* action = LNActionFactory::create(ActionExecApp, monitor);
            action->setEnabled(false);
            ASSERT_TRUE(monitor->addAction(action));
        }
    f.selectRows({1});
    ASSERT_TRUE(f.trigger("miMonitorActionsEnable"));
    for (LNAction* action : list[1]->actionList())
        EXPECT_TRUE(action->enabled());
    for (LNAction* action : list[0]->actionList())
        EXPECT_FALSE(action->enabled());
}

TEST_F(Panel, TreeToolbarRefreshesExpandsAndCollapses)
{
    auto* tree = f.window().findChild<QTreeView*>("trvNet");
    // In the model but not yet in the view.
    f.addDevice(f.addGroup("late"), "printer");
    const auto captions = f.nodeCaptions();
    EXPECT_EQ(std::count(captions.begin(), captions.end(), "late"), 0);
    f.selectNode(device->id());
    // The refresh rebuilds the tree from the model and puts the current index on the top node,
    // whichever node was selected before.
    ASSERT_TRUE(f.trigger("tiTreeRefresh"));
    const auto after = f.nodeCaptions();
    EXPECT_EQ(std::count(after.begin(), after.end(), "late"), 1);
    EXPECT_EQ(tree->currentIndex(), tree->model()->index(0, 0));

    const auto expandedNodes = [&] {
        int n = 0;
        for (QModelIndex index = tree->model()->index(0, 0); index.isValid(); index = tree->indexBelow(index))
            n += tree->isExpanded(index) ? 1 : 0;
        return n;
    };
    ASSERT_TRUE(f.trigger("tiTreeCollapse"));
    EXPECT_EQ(expandedNodes(), 0);
    ASSERT_TRUE(f.trigger("tiTreeExpand"));
    // The network root and both groups below it.
    EXPECT_GE(expandedNodes(), 3);
    EXPECT_TRUE(tree->isExpanded(tree->model()->index(0, 0)));
}

// ---- companion programs -------------------------------------------------------

struct Companions : Panel
{
    // One temporary folder each for the user's data folder, the shared data folder and the program
    // folder.
    TempDir data;
    TempDir shared;
    TempDir programs;

    void SetUp() override
    {
        // The user and shared data lookup paths point at the temporary folders, so desktop entries
        // are found only where these tests write them.
        Panel::SetUp();
        ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
        ::setenv("XDG_DATA_DIRS", shared.path().c_str(), 1);
        // The qmk script in the program folder appends "started N" to qmk.ran, where N is the
        // number of arguments it got.
        script(programs.file("qmk"), programs.file("qmk.ran"));
    }
    void TearDown() override
    {
        ::unsetenv("XDG_DATA_HOME");
        ::unsetenv("XDG_DATA_DIRS");
    }
    static void script(const std::string& path, const std::string& record)
    {
        // The script writes one line per start, so the record shows both that it ran and how many
        // arguments it got.
        std::ofstream(path) << "#!/bin/sh\necho \"started $#\" >> '" << record << "'\n";
        // The owner gets read, write and execute, so the shell can run the file.
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
    static void entry(const TempDir& where, const std::string& text)
    {
        std::filesystem::create_directories(where.file("applications"));
        // Both data folders use the same file name, so which folder's entry wins depends only on
        // lookup order.
        std::ofstream(where.file("applications/Quillmark.desktop")) << text;
    }
    // True once the script has written its whole line to `record`: the
    // shell makes the file before echo writes into it.
    static bool ran(const std::string& record)
    {
        // Waits up to 30 seconds for the line to be complete.
        return QTest::qWaitFor(
            [&] {
                std::ifstream in(record);
                const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
                return !text.empty() && text.back() == '\n';
            },
            30000);
    }
};

TEST_F(Companions, QuillmarkWithoutADesktopEntrySaysSoUnderTheProductNameAndStartsNothing)
{
    // An entry without a folder counts as none.
    entry(data, "[Desktop Entry]\nName=Quillmark\nExec=qmk\n");
    // One lower in precedence with a folder: the first entry found decides.
    entry(shared, "[Desktop Entry]\nPath=" + programs.path() + "\n");
    // The user's entry has no Path, so no start happens and one message reports the missing
    // program under the product's name.
    EXPECT_FALSE(f.window().startQuillmark(&f.window()));
    const auto messages = f.prompts.shown("message");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, language("MainNoQMK"));
    EXPECT_EQ(messages[0].title, OrvStrings::kProductName);

    // With both entries gone the menu command also shows exactly one message and starts nothing.
    std::filesystem::remove_all(data.file("applications"));
    std::filesystem::remove_all(shared.file("applications"));
    f.prompts.clear();
    ASSERT_TRUE(f.trigger("miToolsStartQMK"));
    EXPECT_EQ(f.prompts.shown("message").size(), 1u);
    // Lets any start have its turn before the record file is checked.
    QApplication::processEvents();
    EXPECT_FALSE(std::filesystem::exists(programs.file("qmk.ran")));
}

TEST_F(Companions, QuillmarkRunsFromItsEntrysFolder)
{
    // A Path that appears only under an action group is not the entry's folder. The user's copy,
    // which has a comment line and a Path, is the entry that is used.
    entry(shared, "[Desktop Entry]\nName=Quillmark\n[Desktop Action x]\nPath=/nowhere\n");
    entry(data, "# user's copy\n[Desktop Entry]\nName=Quillmark\nPath=" + programs.path() + "\n");
    EXPECT_TRUE(f.window().startQuillmark(&f.window()));
    EXPECT_TRUE(f.prompts.shown("message").empty());
    ASSERT_TRUE(ran(programs.file("qmk.ran")));
    std::ifstream in(programs.file("qmk.ran"));
    std::string line;
    std::getline(in, line);
    // The program is started with no arguments.
    EXPECT_EQ(line, "started 0");
}

TEST_F(Companions, AMissingProgramIsNotStartedAndSaysNothing)
{
    // A Path to a folder that does not exist. Both start functions return false and show no
    // message.
    entry(data, "[Desktop Entry]\nPath=" + programs.file("gone") + "\n");
    EXPECT_FALSE(f.window().startQuillmark(&f.window()));
    EXPECT_FALSE(f.window().startPlanwright());
    EXPECT_TRUE(f.prompts.shown("message").empty());
}

TEST_F(Companions, PlanwrightRunsFromTheProgramFolder)
{
    // The Planwright script is placed in the fixture's folder, which the menu command starts it
    // from; it records to the program folder.
    script(f.dir.file("Planwright"), programs.file("pw.ran"));
    ASSERT_TRUE(f.trigger("sptbxtmToolsStartPW"));
    EXPECT_TRUE(ran(programs.file("pw.ran")));
}

} // namespace
