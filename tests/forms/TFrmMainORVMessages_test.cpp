// The main window under many engine messages: a burst handled in one pass of
// the event loop reaches the views and the counters once, a result finds its
// row by id whatever happened to the list before, closing with many
// monitors being checked ends the engine and empties the views, and the
// start-up checks of a project leave one record per monitor's first result.
#include "support/MainWindowFixture.h"

#include "ScriptedPeer.h"
#include "common/LCOptions.h"
#include "logs/LCMonitorRecord.h"
#include "model/LNAction.h"
#include "project/LNActionFactory.h"
#include "views/EngineMessageEvent.h"
#include "views/EngineMessageSink.h"
#include "model/LNDevice.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"
#include "model/LNTreeInterface.h"
#include "views/LNTreePresenter.h"
#include "views/MonitorListModel.h"
#include "views/NetTreeModel.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include <ace/Thread_Manager.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// A group of `devices` devices with `perDevice` TCP monitors each, listed
// under the selected network root.
struct Burst : ::testing::Test
{
    void build(int devices, int perDevice, int port = 80, bool start = false)
    {
        f.make();
        LNGroup* group = f.addGroup("Rack");
        for (int d = 0; d < devices; ++d) {
            LNDevice* device = f.addDevice(group, "host " + std::to_string(d));
            deviceIds.push_back(device->id());
            for (int m = 0; m < perDevice; ++m)
                monitorIds.push_back(f.addMonitor(device, "port " + std::to_string(m), port, start)->id());
        }
        f.rebuild();
        f.selectNode(1);
        QCoreApplication::processEvents();  // whatever the building queued
    }

    static LEMessage message(int number, int id, const char* before, int state, int color)
    {
        LEMessage m;
        m.message = number;
        m.text = before;
        m.elementId = m.monitorId = id;
        m.runState = state;
        m.color = color;
        return m;
    }

    void post(int number, int id, const char* before, int state, int color)
    {
        QCoreApplication::postEvent(&f.window(), new EngineMessageEvent(message(number, id, before, state, color),
                                                                        f.window().engineGeneration()));
    }

    MonitorListModel* list() const { return f.window().treePresenter()->listModel(); }
    NetTreeModel* tree() const { return f.window().treePresenter()->treeModel(); }
    QLabel* counts() const { return f.window().findChild<QLabel*>("lblMonitorsCount"); }

    MainWindowFixture f;
    std::vector<int> deviceIds;
    std::vector<int> monitorIds;
};

// The device rows of the tree's change signals, counted by element id.
std::map<int, int> devicesRedrawn(const QSignalSpy& spy, const NetTreeModel* tree)
{
    std::map<int, int> redrawn;
    for (const QList<QVariant>& signal : spy) {
        const auto at = signal.at(0).value<QModelIndex>();
        const NetTreeModel::Node* node = tree->nodeOf(at);
        if (node && node->image >= 5)  // device images follow the group ones
            ++redrawn[node->elementId];
    }
    return redrawn;
}

TEST_F(Burst, ManyMessagesInOnePassRepaintListTreeAndCountersOnce)
{
    build(3, 40);
    ASSERT_EQ(list()->size(), static_cast<int>(monitorIds.size()));
    f.window().findChild<QTreeView*>("trvNet")->expandAll();
    QSignalSpy listChanged(list(), &QAbstractItemModel::dataChanged);
    QSignalSpy treeChanged(tree(), &QAbstractItemModel::dataChanged);

    struct Round
    {
        const char* name;
        const char* before;
        int color;
        int green;
        int red;
    };
    const Round rounds[] = {
        {"first results, all green", "gray", ColorGreen, static_cast<int>(monitorIds.size()), 0},
        {"all turn red", "green", ColorRed, 0, static_cast<int>(monitorIds.size())},
    };
    int passes = 0;
    for (const Round& r : rounds) {
        SCOPED_TRACE(r.name);
        for (int id : monitorIds) {
            post(LEMessageSink::WM_MONITOR_REFRESH, id, "HNDL: probe_begin..", RunChecking, ColorGray);
            post(LEMessageSink::WM_MONITOR_RESULT, id, r.before, RunScheduled, r.color);
        }
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents();  // a repaint queued behind them
        ++passes;

        // One signal, for the rows in sight from the top.
        EXPECT_EQ(listChanged.count(), passes);
        const auto range = listChanged.last();
        EXPECT_EQ(range.at(0).value<QModelIndex>().row(), 0);
        EXPECT_GT(range.at(1).value<QModelIndex>().row(), 0);
        for (int row = 0; row < list()->size(); ++row)
            EXPECT_EQ(list()->at(row).color, r.color) << "row " << row;
        // Each device in sight drawn once per pass, not once per message.
        std::map<int, int> expected;
        for (int id : deviceIds)
            expected[id] = passes;
        EXPECT_EQ(devicesRedrawn(treeChanged, tree()), expected);
        EXPECT_EQ(counts()->text(), QString("%1/%2/%3").arg(monitorIds.size()).arg(r.green).arg(r.red));
    }
}

// What the engine's sink gathers arrives as if sent one by one: a result
// after its check's start, and a refresh after a result, leave every row,
// the tree and the counters as the last message of each monitor says.
TEST_F(Burst, GatheredMessagesLeaveRowsAndCountersAsTheirLastSays)
{
    build(3, 40);
    EngineMessageSink sink(&f.window(), f.window().engineGeneration());
    const auto send = [&](int number, int id, const char* before, int state, int color) {
        sink.post(message(number, id, before, state, color));
    };
    const auto monitor = [&](int id) { return static_cast<LNMonitor*>(f.window().treeInterface()->elementById(id)); };
    const int all = static_cast<int>(monitorIds.size());

    for (int id : monitorIds) {
        send(LEMessageSink::WM_MONITOR_REFRESH, id, "FCTR: add_handler..", RunChecking, ColorGray);
        send(LEMessageSink::WM_MONITOR_REFRESH, id, "HNDL: probe_begin..", RunChecking, ColorGray);
        monitor(id)->changeResult([](LNMonitor::Result& r) {
            r.color = ColorGreen;
            r.runState = RunScheduled;
            r.statusText = "Success.";
        });
        send(LEMessageSink::WM_MONITOR_RESULT, id, "gray", RunScheduled, ColorGreen);
    }
    // Half of them are being checked again when the window looks: their
    // rows show it, and the counters still count them green.
    for (std::size_t i = 0; i < monitorIds.size(); i += 2) {
        monitor(monitorIds[i])->changeResult([](LNMonitor::Result& r) {
            r.runState = RunChecking;
            r.statusText = "Checking";
        });
        send(LEMessageSink::WM_MONITOR_REFRESH, monitorIds[i], "HNDL: probe_begin..", RunChecking, ColorGreen);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return counts()->text() == QString("%1/%2/0").arg(all).arg(all); }, 60000))
        << counts()->text().toStdString();
    QCoreApplication::sendPostedEvents();  // a repaint queued behind the last delivery
    for (int row = 0; row < list()->size(); ++row) {
        const MonitorListModel::Row& r = list()->at(row);
        const auto at = std::find(monitorIds.begin(), monitorIds.end(), r.monitorId);
        ASSERT_NE(at, monitorIds.end());
        const bool again = (at - monitorIds.begin()) % 2 == 0;
        EXPECT_EQ(r.color, ColorGreen) << "row " << row;
        EXPECT_EQ(r.runState, again ? RunChecking : RunScheduled) << "row " << row;
        EXPECT_EQ(r.cells[11], again ? QString("Checking") : QString("Success.")) << "row " << row;
    }
}

// A TCP monitor given new settings and paused at once: the engine's messages
// of both come in one slice. The pause's result keeps the colour its row
// shows, so the refresh of the monitor's hand-over before it is not passed
// over: the row shows the monitor's colour under the pause, not the gray of
// the moment it was taken out of the engine.
TEST_F(Burst, AMonitorEditedThenPausedInOneSliceKeepsItsColour)
{
    build(1, 1);
    const int id = monitorIds.front();
    auto* m = static_cast<LNMonitor*>(f.window().treeInterface()->elementById(id));
    EngineMessageSink sink(&f.window(), f.window().engineGeneration());
    m->changeResult([](LNMonitor::Result& r) {
        r.color = ColorGreen;
        r.runState = RunScheduled;
        r.statusText = "Success.";
    });
    sink.post(message(LEMessageSink::WM_MONITOR_RESULT, id, "gray", RunScheduled, ColorGreen));
    const auto row = [&] { return list()->at(f.window().treePresenter()->findListItem(id)); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return row().color == ColorGreen; }));

    // What the TCP factory sends for the new settings, then for the pause.
    m->changeResult([](LNMonitor::Result& r) {
        r.runState = RunPaused;
        r.statusText.clear();
    });
    sink.post(message(LEMessageSink::WM_MONITOR_REFRESH, id, "FCTR: refresh_handler..", RunStopped, ColorGray));
    sink.post(message(LEMessageSink::WM_MONITOR_RESULT, id, "green", RunStopped, ColorGray));
    sink.post(message(LEMessageSink::WM_MONITOR_REFRESH, id, "FCTR: add_handler..", RunChecking, ColorGreen));
    sink.post(message(LEMessageSink::WM_MONITOR_RESULT, id, "green", RunPaused, ColorGray));
    ASSERT_TRUE(QTest::qWaitFor([&] { return row().runState == RunPaused; }));
    QCoreApplication::sendPostedEvents();  // the repaint queued behind the delivery

    EXPECT_EQ(row().color, ColorGreen);
    QTreeView* view = f.window().findChild<QTreeView*>("lstMonitors");
    const QModelIndex shown = view->model()->index(f.window().treePresenter()->findListItem(id), 0);
    EXPECT_EQ(view->model()->data(shown, MonitorListModel::ColorRole).toInt(), ColorGreen);
    EXPECT_EQ(counts()->text(), QString("1/0/0"));
}

TEST_F(Burst, AResultFindsItsRowAfterRowsLeftTheList)
{
    build(2, 5);
    struct Case
    {
        const char* name;
        std::vector<int> removedRows;  // removed one after the other
    };
    const Case cases[] = {
        {"first row", {0}},
        {"a middle row", {4}},
        {"the last row, then the first", {9, 0}},
        {"several in a row", {2, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.window().treePresenter()->showMonitorsOf(1);
        std::vector<int> listed = monitorIds;
        for (int row : c.removedRows) {
            f.window().treePresenter()->removeListRow(row);
            listed.erase(listed.begin() + row);
        }
        ASSERT_EQ(list()->size(), static_cast<int>(listed.size()));
        // Each listed monitor turns black in its own row, nobody else's.
        for (std::size_t i = 0; i < listed.size(); ++i) {
            post(LEMessageSink::WM_MONITOR_RESULT, listed[i], "gray", RunScheduled, ColorBlack);
            QCoreApplication::sendPostedEvents();
            for (std::size_t row = 0; row < listed.size(); ++row) {
                EXPECT_EQ(list()->at(static_cast<int>(row)).monitorId, listed[row]);
                EXPECT_EQ(list()->at(static_cast<int>(row)).color, row <= i ? ColorBlack : ColorGray)
                    << "after result " << i << ", row " << row;
            }
        }
        // A removed monitor has no row, and its result changes nobody's.
        for (int id : monitorIds) {
            if (std::find(listed.begin(), listed.end(), id) != listed.end())
                continue;
            EXPECT_EQ(f.window().treePresenter()->findListItem(id), -1);
            post(LEMessageSink::WM_MONITOR_RESULT, id, "gray", RunScheduled, ColorGreen);
            QCoreApplication::sendPostedEvents();
            for (int row = 0; row < list()->size(); ++row)
                EXPECT_EQ(list()->at(row).color, ColorBlack) << "row " << row;
        }
        f.window().treePresenter()->resetCounts();
        for (int id : monitorIds)
            static_cast<LNMonitor*>(f.window().treeInterface()->elementById(id))->changeResult(
                [](LNMonitor::Result& r) { r.color = ColorGray; });
    }
}

TEST_F(Burst, ClosingWhileManyMonitorsAreCheckedEndsTheEngineAndEmptiesTheViews)
{
    // A port nobody listens on: every check ends red at once, so checks run
    // without pause while the window closes.
    const int port = ScriptedPeer::closedPort();
    f.options.setBool("is_service", true);
    build(20, 50, port, true);
    const int monitors = static_cast<int>(monitorIds.size());
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.window().monitorsRed() == monitors; }, 60000))
        << f.window().monitorsRed() << " of " << monitors << " red";
    QTreeView* treeView = f.window().findChild<QTreeView*>("trvNet");
    QTreeView* listView = f.window().findChild<QTreeView*>("lstMonitors");
    ASSERT_GT(listView->model()->rowCount(), 0);

    f.window().closeRequest();
    EXPECT_TRUE(f.window().closedForGood());
    EXPECT_EQ(f.window().engineProxy(), nullptr);
    EXPECT_EQ(f.window().treeInterface(), nullptr);
    EXPECT_EQ(f.window().treePresenter(), nullptr);
    EXPECT_EQ(ACE_Thread_Manager::instance()->count_threads(), 0u);
    EXPECT_EQ(treeView->model()->rowCount(), 0);
    EXPECT_EQ(listView->model()->rowCount(), 0);
    // Messages the engine sent before it stopped arrive to an empty window.
    post(LEMessageSink::WM_MONITOR_RESULT, monitorIds.front(), "red", RunScheduled, ColorGreen);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(f.window().monitorsGreen(), 0);
}

// The process's mail options (what an e-mail action reads) pointed at a
// server on loopback; emptied again afterwards.
class MailServerOptions
{
public:
    explicit MailServerOptions(std::uint16_t port)
    {
        LCOptions& o = *LCOptions::instance();
        o.setString("mail_smtp", "127.0.0.1");
        o.setInt("mail_port", port);
        o.setBool("mail_auth", false);
    }
    ~MailServerOptions()
    {
        LCOptions& o = *LCOptions::instance();
        for (const char* key : {"mail_smtp", "mail_port", "mail_auth"})
            o.setString(key, "");
    }
};

// An e-mail action that fires on the first red result after start.
LNAction* mailOnRed(LNMonitor* monitor, const std::string& name)
{
    LNAction* action = LNActionFactory::create(ActionMsgEmail, monitor);
    action->setName(name);
    action->setRed(true);
    action->setAfter(1);
    action->setOnstartup(true);
    action->setParam("message", "%MONITOR_NAME% is down");
    action->setParam("subject", "%MONITOR_NAME%");
    action->setParam("from", "orv@orv.test");
    action->setParam("to", "admin@orv.test");
    action->setParam("transport", "smtp");
    return action;
}

// Under the service a TCP monitor with two e-mail actions was checked twice
// a few milliseconds apart at start, and its first (red) result never
// reached the monitor log. A project of 60 monitors, 15 of them red with two
// e-mail actions each (to a scripted mail server on loopback), starts 10
// times: each time every monitor has exactly one record, of its first
// result.
TEST(StartUpChecks, EveryMonitorsFirstResultIsRecordedOnce)
{
    const int kRuns = 10;
    const int kGreen = 45;
    const int kRed = 15;
    ScriptedPeer service({ScriptedPeer::expect("\r\n"), ScriptedPeer::send("+OK\r\n")});
    const int closed = ScriptedPeer::closedPort();
    ScriptedPeer mail({ScriptedPeer::send("220 mail.test ESMTP\r\n"), ScriptedPeer::expect("\r\n"),
                       ScriptedPeer::send("250 mail.test\r\n"), ScriptedPeer::expect("\r\n"),
                       ScriptedPeer::send("250 ok\r\n"), ScriptedPeer::expect("\r\n"),
                       ScriptedPeer::send("250 ok\r\n"), ScriptedPeer::expect("\r\n"),
                       ScriptedPeer::send("354 go on\r\n"), ScriptedPeer::expect("\r\n.\r\n"),
                       ScriptedPeer::send("250 queued\r\n"), ScriptedPeer::expect("\r\n"),
                       ScriptedPeer::send("221 bye\r\n")});
    MailServerOptions mailOptions(mail.port());

    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        LNAction::resetClosing();  // the window of the run before closed
        MainWindowFixture f;
        f.options.setBool("is_service", true);
        f.make();
        // Green and red monitors side by side on each device, as a project has them.
        std::map<int, int> colorOf;  // monitor id -> the colour it must show
        LNGroup* group = f.addGroup("Site");
        for (int d = 0; d < 5; ++d) {
            LNDevice* device = f.addDevice(group, "host " + std::to_string(d));
            for (int i = 0; i < (kGreen + kRed) / 5; ++i) {
                const bool red = i % 4 == 3;
                LNMonitor* m = f.addMonitor(device, "port " + std::to_string(i), red ? closed : service.port());
                if (red) {
                    m->addAction(mailOnRed(m, "mail admin"));
                    m->addAction(mailOnRed(m, "mail deputy"));
                }
                colorOf[m->id()] = red ? ColorRed : ColorGreen;
            }
        }
        ASSERT_EQ(colorOf.size(), static_cast<std::size_t>(kGreen + kRed));
        f.rebuild();
        const int mailsBefore = mail.finished();
        // Handed to the engine together, as the window does after its first showing.
        f.window().treeInterface()->startPendingMonitors(true);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return f.window().monitorsGreen() == kGreen && f.window().monitorsRed() == kRed &&
                       mail.finished() - mailsBefore == 2 * kRed;
            },
            60000))
            << f.window().monitorsGreen() << " green, " << f.window().monitorsRed() << " red, "
            << mail.finished() - mailsBefore << " mails";

        std::map<int, int> records;
        for (const LCMonitorRecord& r : f.monitorLog.snapshot()) {
            const int id = r.intValue("ID");
            ++records[id];
            EXPECT_EQ(r.intValue("MONITOR_COLOR"), colorOf[id]) << "monitor " << id;
            EXPECT_FALSE(r.value("RESULT").empty()) << "monitor " << id;
        }
        for (const auto& [id, color] : colorOf)
            EXPECT_EQ(records[id], 1) << "monitor " << id << (color == ColorRed ? " (red, with actions)" : "");
    }
}

} // namespace
