#include "forms/TFrmMainORV.h"

#include "views/EngineMessageEvent.h"
#include "common/Cryptography.h"
#include "common/LCError.h"
#include "forms/UserPrompts.h"
#include "qt/ScriptedPrompts.h"
#include "views/EngineMessageSink.h"
#include "logs/LCActionLog.h"
#include "model/LNAction.h"
#include "common/LCLanguage.h"
#include "logs/LCMonitorLog.h"
#include "common/LCOptions.h"
#include "common/LCUtils.h"
#include "model/LNDevice.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"
#include "model/LNTreeInterface.h"
#include "views/LNTreePresenter.h"
#include "views/MonitorListModel.h"
#include "model/LNUserAlerts.h"
#include "views/NetTreeModel.h"
#include "views/TrayAnimation.h"
#include "app/OrvForms.h"
#include "monitoring/QplAoProxy.h"
#include "project/LNActionFactory.h"
#include "project/QplProject.h"
#include "platform/SystemTime.h"
#include "TempDir.h"
#include "TextCount.h"
#include "support/GreetingServer.h"
#include "support/MainWindowFixture.h"
#include "qt/QtApplication.h"
#include "ScriptedPeer.h"
#include "forms/TFrmMonitorProp.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTest>
#include <QScreen>
#include <QTimer>
#include <QAbstractItemView>
#include <QHeaderView>
#include <QTreeView>

#include <ace/Thread_Manager.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

using It = LNTreeInterface::iterator;

// Answers the next message boxes that come up, one button each, in order.
void answerBoxes(std::vector<QMessageBox::StandardButton> buttons)
{
    auto* poll = new QTimer;
    auto answered = std::make_shared<QPointer<QMessageBox>>();
    QObject::connect(poll, &QTimer::timeout, [poll, buttons = std::move(buttons), answered]() mutable {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box == answered->data())
            return;
        *answered = box;
        box->button(buttons.front())->click();
        buttons.erase(buttons.begin());
        if (buttons.empty())
            poll->deleteLater();
    });
    poll->start(10);
}

void answerNextBox(QMessageBox::StandardButton button)
{
    answerBoxes({button});
}

std::string lastLine(const std::string& text)
{
    std::string trimmed = text;
    while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == '\r'))
        trimmed.pop_back();
    const auto at = trimmed.rfind('\n');
    return at == std::string::npos ? trimmed : trimmed.substr(at + 1);
}

struct MainWindow : ::testing::Test
{
    MainWindow() : options(dir.path()), language(options), monitorLog(&options), actionLog(&options)
    {
        testApplication();
        LNAction::resetClosing();  // an earlier window of this process closed
        ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
        std::filesystem::create_directories(dir.file("languages"));
        std::filesystem::copy_file(std::string(ORV_SOURCE_DIR) + "/programfolder/languages/english.ini",
                                   dir.file("languages/english.ini"));
        writeConfig("");
    }
    ~MainWindow() override
    {
        window.reset();
        ::unsetenv("XDG_CONFIG_HOME");
    }

    // "config.ini" with the lines given under [general], then further
    // sections; the last project is never loaded unless a test says so (an
    // INI file's first key of a name counts, so the test's lines go first).
    void writeConfig(const std::string& general, const std::string& more = "")
    {
        dir.write("config.ini", "[general]\n" + general + "load_data=0\ncheck_updates=0\n" + more);
    }

    // `prompts` null: Qt's own boxes.
    TFrmMainORV& make(UserPrompts* prompts = nullptr)
    {
        TFrmMainORV::Services services;
        services.options = &options;
        services.language = &language;
        services.monitorLog = &monitorLog;
        services.actionLog = &actionLog;
        services.trayAvailable = trayAvailable;
        services.prompts = prompts;
        window = std::make_unique<TFrmMainORV>(services);
        return *window;
    }

    // A group with one device and one TCP monitor (not started).
    LNMonitor* addMonitor(const std::string& name = "web")
    {
        LNTreeInterface* facade = window->treeInterface();
        auto* group = new LNGroup(0, "Office");
        const It groupAt = facade->insertGroup(std::unique_ptr<LNGroup>(group), facade->findById(1));
        device = new LNDevice(0, group, "server", "127.0.0.1");
        device->setHostName("server.example");
        const It deviceAt = facade->insertDevice(std::unique_ptr<LNDevice>(device), groupAt);
        auto* monitor = new LNMonitor(0, device, name, MonitorTcp, 60);
        monitor->setParam("serverPort", "8080");
        facade->insertMonitor(std::unique_ptr<LNMonitor>(monitor), deviceAt, false);
        window->treePresenter()->rebuild();
        return monitor;
    }

    // The engine restarted as File New restarts it; the generation of the
    // engine it replaced.
    int replaceEngine()
    {
        const int old = window->engineGeneration();
        window->restartEngine();
        EXPECT_NE(window->engineGeneration(), old);
        return old;
    }
    void send(const LEMessage& m, int generation)
    {
        EngineMessageEvent event(m, generation);
        QCoreApplication::sendEvent(window.get(), &event);
    }
    // An engine message about a monitor; `monitorId` -1: the element is the monitor.
    static LEMessage message(int number, int elementId, const char* text, int state, int color, int monitorId = -1,
                             const std::string& statusText = "")
    {
        LEMessage m;
        m.message = number;
        m.text = text;
        m.elementId = elementId;
        m.monitorId = monitorId < 0 ? elementId : monitorId;
        m.runState = state;
        m.color = color;
        m.statusText = statusText;
        return m;
    }
    void result(int elementId, const char* before, int state, int color, int monitorId = -1,
                const std::string& statusText = "")
    {
        send(message(LEMessageSink::WM_MONITOR_RESULT, elementId, before, state, color, monitorId, statusText),
             window->engineGeneration());
    }
    std::vector<int> counters() const
    {
        return {window->monitorsGreen(), window->monitorsRed(), window->monitorsBlack()};
    }

    TempDir dir;
    TempDir config;
    LCOptions options;
    LCLanguage language;
    LCMonitorLog monitorLog;
    LCActionLog actionLog;
    std::unique_ptr<TFrmMainORV> window;
    LNDevice* device = nullptr;
    // Whether the desktop has a tray; null: Qt's answer (none offscreen).
    std::function<bool()> trayAvailable;
};

TEST_F(MainWindow, CountersFollowTheStateEachResultReports)
{
    make();
    LNMonitor* m = addMonitor();
    struct Step
    {
        const char* name;
        const char* before;
        int state;
        int color;
        std::vector<int> counters;  // green, red, black after the step
    };
    const Step steps[] = {
        {"first result, green", "gray", RunScheduled, ColorGreen, {1, 0, 0}},
        {"turns red", "green", RunScheduled, ColorRed, {0, 1, 0}},
        {"paused while red", "red", RunPaused, ColorGray, {0, 0, 0}},
        {"resumed, green", "pause", RunScheduled, ColorGreen, {1, 0, 0}},
        {"turns black while checked", "green", RunChecking, ColorBlack, {0, 0, 1}},
        {"stopped", "black", RunStopped, ColorGray, {0, 0, 0}},
        {"added again, no result yet", "gray", RunScheduled, ColorGray, {0, 0, 0}},
        {"first result, red", "gray", RunScheduled, ColorRed, {0, 1, 0}},
        {"the same colour again", "red", RunScheduled, ColorRed, {0, 1, 0}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        result(m->id(), s.before, s.state, s.color);
        EXPECT_EQ(counters(), s.counters);
    }
}

TEST_F(MainWindow, TwoResultsHandledLateCountOnceEach)
{
    make();
    LNMonitor* m = addMonitor();
    // Both messages wait in the queue while the monitor already shows red:
    // counted from the monitor itself, green would end at -1 and red at 2.
    m->changeResult([](LNMonitor::Result& r) {
        r.color = ColorRed;
        r.runState = RunScheduled;
    });
    result(m->id(), "gray", RunScheduled, ColorGreen);
    result(m->id(), "green", RunScheduled, ColorRed);
    EXPECT_EQ(counters(), (std::vector<int>{0, 1, 0}));
}

TEST_F(MainWindow, AResultOfAScheduledMonitorWithAStatusBecomesALogRecord)
{
    make();
    LNMonitor* m = addMonitor();
    struct Case
    {
        const char* name;
        const char* status;
        int state;
        int color;
        bool recorded;
    };
    const Case cases[] = {
        {"green with a status", "Success.", RunScheduled, ColorGreen, true},
        {"no status", "", RunScheduled, ColorRed, false},
        {"still checking", "Checking", RunScheduled, ColorBlack, false},
        {"being checked", "Success.", RunChecking, ColorGreen, false},
        {"paused", "Success.", RunPaused, ColorGray, false},
        {"red with a status", "Can not connect to port", RunScheduled, ColorRed, true},
    };
    std::size_t expected = 0;
    const char* before = "gray";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        result(m->id(), before, c.state, c.color, -1, c.status);
        before = c.state == RunPaused ? "pause" : colorWord(c.color);
        expected += c.recorded ? 1 : 0;
        EXPECT_EQ(monitorLog.size(), expected);
    }
    const std::vector<LCMonitorRecord> records = monitorLog.snapshot();
    ASSERT_EQ(records.size(), 2u);
    const LCMonitorRecord& red = records[1];
    EXPECT_EQ(red.value("MONITOR_NAME"), "web");
    EXPECT_EQ(red.value("DEVICE_NAME"), "server");
    EXPECT_EQ(red.value("IP_ADDRESS"), "127.0.0.1");
    EXPECT_EQ(red.value("HOST_NAME"), "server.example");
    EXPECT_EQ(red.value("RESULT"), "Can not connect to port");
    EXPECT_EQ(red.intValue("ID"), m->id());
    EXPECT_EQ(red.intValue("PORT"), 8080);
    EXPECT_EQ(red.intValue("MONITOR_TYPE"), MonitorTcp);
    EXPECT_EQ(red.intValue("MONITOR_COLOR"), ColorRed);
    EXPECT_FALSE(red.value("TIME_STAMP").empty());
}

// A full disk (here a folder that is not there) kept the monitor log from
// its file and a desktop user saw nothing of it, nor of the records dropped.
// The status bar says that the file cannot be written, and once it can
// again, that it is written again and how many records were dropped (it
// went on saying "cannot be written" once the file grew again).
TEST_F(MainWindow, TheStatusBarSaysTheLogCannotBeWrittenAndWhatItDropped)
{
    make();
    window->show();
    LNMonitor* m = addMonitor();
    const std::string file = dir.file("later/net.log");
    // The log's retry clock, shared so it outlives this body.
    const auto retryNow = std::make_shared<LCMonitorLog::SteadyClock::time_point>();
    monitorLog.setRetryClock([retryNow] { return *retryNow; });
    monitorLog.setFileName(file);
    monitorLog.setLimit(5);
    monitorLog.setPendingHold(10);
    const auto results = [&](int count) {
        for (int i = 0; i < count; ++i)
            result(m->id(), i % 2 ? "red" : "green", RunScheduled, i % 2 ? ColorGreen : ColorRed, -1,
                   i % 2 ? "Success." : "Can not connect to port");
    };
    results(30);
    const QLabel* status = window->findChild<QLabel*>("lblStatus");
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(status->text().toStdString(),
              "The log file \"" + file + "\" cannot be written; its records are kept until it can be.");
    std::filesystem::create_directory(dir.file("later"));
    *retryNow += LCMonitorLog::kRetryPace;
    results(10);
    const std::string shown = status->text().toStdString();
    const std::string text = dir.read("later/net.log");
    const auto written = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    ASSERT_GT(written, 0u);
    EXPECT_EQ(shown, "The log file \"" + file + "\" is written again. " +
                         std::to_string(40 - written - monitorLog.pendingCount()) + " records of the log file \"" +
                         file + "\" could not be written and were dropped.")
        << written;
}

// A TCP monitor checked twice a few milliseconds apart at start: when its
// first result's message arrived the monitor already showed its second
// check ("Checking"), the record was dropped, and the second result, red
// again, brought no message that records anything. The record is the
// result's, whatever the monitor shows by then.
// A window held up (by a log on a full disk) took the results queued
// meanwhile all at once and stamped each with the time it got round to it:
// a monitor checked every second showed several alternating results within
// one second. Each record carries the time its result was made.
TEST_F(MainWindow, ARecordCarriesTheTimeOfItsResultNotOfItsHandling)
{
    make();
    LNMonitor* m = addMonitor();
    std::vector<platform::SystemTime> made;
    for (int i = 0; i < 3; ++i) {
        LEMessage r = message(LEMessageSink::WM_MONITOR_RESULT, m->id(), i == 0 ? "gray" : i % 2 ? "red" : "green",
                              RunScheduled, i % 2 ? ColorGreen : ColorRed, -1, i % 2 ? "Success." : "Refused");
        r.time = platform::SystemTime{2021, 3, 2, 9, 10, 11, static_cast<std::uint16_t>(12 + 5 * i), 0};
        made.push_back(r.time);
        send(r, window->engineGeneration());
    }
    const std::vector<LCMonitorRecord> records = monitorLog.snapshot();
    ASSERT_EQ(records.size(), made.size());
    for (std::size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(records[i].time(), made[i]) << i;
        EXPECT_EQ(records[i].value("TIME_STAMP"), dateTimeText(made[i])) << i;
    }
}

TEST_F(MainWindow, FirstResultIsRecordedWhenTheNextCheckHasBegun)
{
    make();
    LNMonitor* m = addMonitor();
    struct Case
    {
        const char* name;
        const char* shownNow;  // the monitor's status text when the message arrives
        int stateNow;
    };
    const Case cases[] = {
        {"the next check has begun", "Checking", RunChecking},
        {"the next check has ended", "", RunScheduled},
        {"paused since", "", RunPaused},
    };
    std::size_t expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->treePresenter()->resetCounts();
        m->changeResult([&](LNMonitor::Result& r) {
            r.statusText = c.shownNow;
            r.runState = c.stateNow;
            r.color = ColorRed;
        });
        result(m->id(), "gray", RunScheduled, ColorRed, -1, "Can not connect to port");
        ASSERT_EQ(monitorLog.size(), ++expected);
        const LCMonitorRecord record = monitorLog.snapshot().back();
        EXPECT_EQ(record.value("RESULT"), "Can not connect to port");
        EXPECT_EQ(record.intValue("MONITOR_COLOR"), ColorRed);
        EXPECT_EQ(record.intValue("ID"), m->id());
        // The second result, the same colour, is no change and no record.
        m->changeResult([](LNMonitor::Result& r) { r.statusText = "Can not connect to port"; });
        send(message(LEMessageSink::WM_MONITOR_REFRESH, m->id(), "HNDL: update state..", RunScheduled, ColorRed, -1,
                     "Can not connect to port"),
             window->engineGeneration());
        EXPECT_EQ(monitorLog.size(), expected);
        EXPECT_EQ(counters(), (std::vector<int>{0, 1, 0}));
    }
}

TEST_F(MainWindow, RemovalReportsCountEvenWhenTheNamedElementIsGone)
{
    make();
    LNMonitor* m = addMonitor();
    const int monitorId = m->id();
    const int deviceId = device->id();
    result(monitorId, "gray", RunScheduled, ColorRed);
    ASSERT_EQ(counters(), (std::vector<int>{0, 1, 0}));

    // The device went with its group before the engine's report arrived.
    window->treeInterface()->removeDevice(device);
    result(deviceId, "red", RunStopped, ColorGray, monitorId);
    EXPECT_EQ(counters(), (std::vector<int>{0, 0, 0}));

    // A result for a monitor no longer in the model still counts, and adds
    // no record.
    result(monitorId, "gray", RunScheduled, ColorGreen);
    EXPECT_EQ(counters(), (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(monitorLog.size(), 0u);
}

TEST_F(MainWindow, MessagesOfAReplacedEngineAreDropped)
{
    make();
    LNMonitor* m = addMonitor();
    const int old = replaceEngine();
    ASSERT_EQ(window->treeInterface()->engine(), static_cast<LNEngineFront*>(window->engineProxy()));

    const LEMessage stale = message(LEMessageSink::WM_MONITOR_RESULT, m->id(), "gray", RunScheduled, ColorGreen);
    send(stale, old);
    EXPECT_EQ(counters(), (std::vector<int>{0, 0, 0}));
    send(stale, window->engineGeneration());
    EXPECT_EQ(counters(), (std::vector<int>{1, 0, 0}));
}

// A replaced engine's sink sends what it still has as every sink does,
// gathered in slices: those slices are dropped whole, the new engine's count.
TEST_F(MainWindow, SlicesOfAReplacedEngineAreDropped)
{
    make();
    LNMonitor* m = addMonitor();
    const int old = replaceEngine();
    EngineMessageSink stale(window.get(), old);
    EngineMessageSink current(window.get(), window->engineGeneration());
    window->treePresenter()->showMonitorsOf(1);
    const int row = window->treePresenter()->findListItem(m->id());
    ASSERT_GE(row, 0);

    const LEMessage result =
        message(LEMessageSink::WM_MONITOR_RESULT, m->id(), "gray", RunScheduled, ColorGreen, -1, "Success.");
    const LEMessage refresh =
        message(LEMessageSink::WM_MONITOR_REFRESH, m->id(), "HNDL: update state..", RunScheduled, ColorRed);
    stale.post(result);
    stale.post(refresh);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(counters(), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(monitorLog.size(), 0u);
    EXPECT_EQ(window->treePresenter()->listModel()->at(row).runState, RunStopped);

    current.post(result);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(counters(), (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(monitorLog.size(), 1u);
    EXPECT_EQ(window->treePresenter()->listModel()->at(row).color, ColorGreen);
}

TEST_F(MainWindow, LanguageLoadCaptionsTheRootsWithTheirCounts)
{
    make();
    LNMonitor* m = addMonitor();
    result(m->id(), "gray", RunScheduled, ColorGreen);
    language.loadLanguage("english");

    const auto& top = window->treePresenter()->treeModel()->topLevel();
    ASSERT_EQ(top.size(), 4u);
    EXPECT_EQ(top[0]->caption.toStdString(), "My Network");
    EXPECT_EQ(top[1]->caption.toStdString(), "Green monitors (1)");
    EXPECT_EQ(top[2]->caption.toStdString(), "Red monitors (0)");
    EXPECT_EQ(top[3]->caption.toStdString(), "Black monitors (0)");
    const It greenAt = window->treeInterface()->findById(2);
    ASSERT_NE(greenAt, window->treeInterface()->tree()->end());
    auto* greenRoot = static_cast<LNGroup*>(*greenAt);
    EXPECT_EQ(greenRoot->name(), "Green monitors (1)");
    EXPECT_EQ(window->findChild<QLabel*>("lblMonitorsCount")->text().toStdString(), "1/1/0");
}

TEST_F(MainWindow, ColumnMaskIsCleanedAndChoosesTheColumns)
{
    make();
    language.loadLanguage("english");
    struct Case
    {
        const char* mask;
        const char* stored;
        std::vector<int> tags;
    };
    const Case cases[] = {
        {"1", "10000000000", {0, 1}},
        {"10000000001", "10000000001", {0, 1, 11}},
        {"1x1", "10100000000", {0, 1, 3}},
        {"111111111111111", "11111111111", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        options.setString("columns", c.mask);
        window->rebuildMonitorColumns();
        EXPECT_EQ(options.getString("columns"), c.stored);
        EXPECT_EQ(window->treePresenter()->listModel()->columnTags(), c.tags);
    }
    EXPECT_EQ(window->treePresenter()->listModel()->headerData(11, Qt::Horizontal).toString().toStdString(),
              "Result");
}

TEST_F(MainWindow, LanguageMenuListsUsableFilesAndTicksTheChosenOne)
{
    dir.write("languages/deutsch.ini", "[Translation]\nLanguage=Deutsch\nName=deutsch\n");
    dir.write("languages/broken.ini", "[Translation]\nLanguage=Broken\n");
    dir.write("languages/notes.txt", "[Translation]\nLanguage=Notes\nName=notes\n");
    writeConfig("language=deutsch\n");
    make();
    window->fillLanguageMenu();
    auto* menu = window->findChild<QMenu*>("miFileLanguages");
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> names;
    std::string ticked;
    for (QAction* item : menu->actions()) {
        names.push_back(item->data().toString().toStdString());
        if (item->isChecked())
            ticked = item->data().toString().toStdString();
    }
    EXPECT_EQ(names, (std::vector<std::string>{"deutsch", "english"}));
    EXPECT_EQ(ticked, "deutsch");
}

// The language menu loaded a pick by the name its file gives: a file whose
// name says otherwise loaded nothing, and one gone since the menu was made
// neither, while the menu ticked the pick all the same. A pick loads the
// file that offered it, and the tick stays on the language in force.
TEST_F(MainWindow, ALanguagePickedFromTheMenuIsTheLanguageInForce)
{
    dir.write("languages/deutsch.ini", "[Translation]\nLanguage=Deutsch\nName=german\n"
                                       "[MainWindow.Captions]\nmiFile=&Datei\n");
    dir.write("languages/gone.ini", "[Translation]\nLanguage=Gone\nName=gone\n[MainWindow.Captions]\nmiFile=&Weg\n");
    make();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto* menu = window->findChild<QMenu*>("miFileLanguages");
    ASSERT_NE(menu, nullptr);
    QAction* file = window->menuBar()->actions().front();
    // The entry of the menu as the user picks it: a click on its row.
    const auto pick = [&](const QString& caption) {
        menu->popup(QPoint(40, 40));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        for (QAction* item : menu->actions())
            if (item->text().remove('&') == caption) {
                QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(item).center());
                QApplication::processEvents();
                return;
            }
        FAIL() << "no entry " << caption.toStdString();
    };
    const auto ticked = [&] {
        for (QAction* item : menu->actions())
            if (item->isChecked())
                return item->text().remove('&').toStdString();
        return std::string();
    };

    pick("Deutsch");
    EXPECT_EQ(file->text().toStdString(), "&Datei");
    EXPECT_EQ(options.getString("language"), "deutsch");
    EXPECT_EQ(ticked(), "Deutsch");

    std::filesystem::remove(dir.file("languages/gone.ini"));
    pick("Gone");
    EXPECT_EQ(file->text().toStdString(), "&Datei");
    EXPECT_EQ(options.getString("language"), "deutsch");
    EXPECT_EQ(ticked(), "Deutsch");

    pick("English");
    EXPECT_EQ(options.getString("language"), "english");
    EXPECT_EQ(ticked(), "English");
}

TEST_F(MainWindow, MonitorLogFileFollowsTheLogTypeAndTheProject)
{
    dir.write("office.xml", "<?xml version=\"1.0\"?><NetProject version=\"3\"><Connections/></NetProject>");
    dir.write("backup.xml.old", "<?xml version=\"1.0\"?><NetProject version=\"3\"><Connections/></NetProject>");
    dir.write("net", "<?xml version=\"1.0\"?><NetProject version=\"3\"><Connections/></NetProject>");
    make();
    struct Case
    {
        const char* type;
        int style;
        const char* project;  // null: unnamed
        std::string file;
    };
    const Case cases[] = {
        {"no", 0, "office.xml", ""},
        {"single", 1, "office.xml", "/var/log/orvanta.log"},
        {"project", 0, nullptr, ""},
        {"project", 0, "office.xml", dir.file("office.log")},
        {"project", 2, "office.xml", dir.file("office.log")},
        {"project", 1, "backup.xml.old", dir.file("backup.html.old")},
        {"project", 0, "net", dir.file("net.log")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + (c.project ? c.project : "unnamed"));
        if (c.project)
            ASSERT_EQ(window->project()->openFile(dir.file(c.project)), QplProject::Done);
        else
            window->project()->newProject();
        options.setString("log_type", c.type);
        options.setString("log_file", "/var/log/orvanta.log");
        options.setInt("log_style", c.style);
        options.setInt("log_limit", 77);
        window->monitorLogPath();
        EXPECT_EQ(monitorLog.fileName(), c.file);
        EXPECT_EQ(monitorLog.limit(), 77u);
        EXPECT_EQ(actionLog.limit(), 50u);
    }
}

TEST_F(MainWindow, FirstStartTakesTheDefaultLayoutAndSavesItBack)
{
    std::filesystem::remove(dir.file("config.ini"));
    make();
    // The default place (800x600 at 300, 300) reaches past the test's
    // 800x800 screen: the window stands within the screen, its height kept
    // and moved no further than it must.
    const QRect area = window->screen()->availableGeometry();
    ASSERT_LT(area.width(), 300 + 800);
    EXPECT_EQ(window->height(), 600);
    EXPECT_LE(window->width(), 800);
    EXPECT_GE(window->width(), 780);
    EXPECT_TRUE(area.contains(window->frameGeometry()));
    EXPECT_EQ(window->pos().x(), 0);
    EXPECT_LE(window->pos().y(), 300);
    EXPECT_EQ(window->startState(), "maximized");
    EXPECT_TRUE(window->findChild<QTimer*>("tmrUpdate")->isActive());
    EXPECT_TRUE(window->trayIcon()->isVisible());

    window->saveOptions();
    LCOptions reread(dir.path());
    reread.loadOptions();
    EXPECT_EQ(reread.getInt("splPanels"), 250);
    EXPECT_EQ(reread.getInt("splMain"), 200);
    EXPECT_EQ(reread.getInt("width"), window->width());
    EXPECT_EQ(reread.getString("win_state"), "normal");  // never shown maximised
    EXPECT_EQ(reread.getInt("lstMonitors"), 12);
    EXPECT_EQ(reread.getInt("lstAllMonitorLog"), 3);
    EXPECT_EQ(reread.getInt("lstThisMonitorLog2"), 100);  // every stored width starts at 100
}

TEST_F(MainWindow, TheTrayIconCyclesItsFramesUntilTheWindowCloses)
{
    make();
    TrayAnimation* animation = window->trayAnimation();
    ASSERT_TRUE(animation->running());
    std::vector<qint64> shown;
    for (int i = 0; i < 6; ++i) {
        shown.push_back(window->trayIcon()->icon().cacheKey());
        animation->step();
    }
    // Five frames, each a picture of its own, then the first again.
    EXPECT_EQ(std::set<qint64>(shown.begin(), shown.begin() + 5).size(), 5u);
    EXPECT_EQ(shown[5], shown[0]);
    EXPECT_FALSE(window->trayIcon()->icon().isNull());

    window->miFileExitClick();
    ASSERT_TRUE(window->closedForGood());
    EXPECT_FALSE(animation->running());
}

TEST_F(MainWindow, AMinimisedStartToTheTrayStillHandsTheMonitorsOver)
{
    writeConfig("win_state=minimized\nmin_tray=1\n");
    trayAvailable = [] { return true; };
    make();
    EXPECT_TRUE(window->hiddenToTrayAtStart());
    window->showAtStart();
    EXPECT_FALSE(window->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->firstShowDone(); }, 10000));
    EXPECT_FALSE(window->isVisible());
    // The language was loaded, as at every first showing.
    EXPECT_EQ(window->treePresenter()->treeModel()->topLevel()[0]->caption.toStdString(), "My Network");
}

// Under the service with no display the window spent a tenth of a core
// shaping texts and painting views nobody saw. It is not shown: results
// reach the model and no view is painted; shown on request, it is up to
// date and its columns fitted to what came meanwhile.
TEST_F(MainWindow, UnderTheServiceOffscreenNoViewIsPaintedUntilTheWindowIsShown)
{
    options.setBool("is_service", true);
    make();
    window->showAtStart();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->firstShowDone(); }, 10000));
    EXPECT_FALSE(window->isVisible());
    struct PaintCount final : QObject
    {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } count;
    for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>())
        view->viewport()->installEventFilter(&count);
    int& paints = count.paints;
    LNMonitor* m = addMonitor("the web shop's front page");
    window->treePresenter()->showMonitorsOf(device->id());
    result(m->id(), "gray", RunScheduled, ColorGreen, -1, "Connected to server.example port 8080 in 2 ms");
    window->tmrLoggingTimer();
    QApplication::processEvents();
    EXPECT_EQ(paints, 0);

    window->showRequest();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QApplication::processEvents();
    EXPECT_GT(paints, 0);
    auto* list = window->findChild<QTreeView*>("lstMonitors");
    ASSERT_EQ(list->model()->rowCount(), 1);
    EXPECT_EQ(list->model()->index(0, 1).data().toString().toStdString(), "the web shop's front page");
    EXPECT_GE(list->header()->sectionSize(1),
              std::min(static_cast<const QAbstractItemView*>(list)->sizeHintForColumn(1), list->viewport()->width() / 2));
}

// The tray menu's Help entry did nothing when chosen: it opens the help's
// contents, as Help > Contents does.
TEST_F(MainWindow, TheTrayMenusHelpOpensTheHelpContents)
{
    trayAvailable = [] { return true; };
    make();
    window->show();
    std::vector<std::pair<std::string, std::string>> opened;
    language.setHelpOpener(
        [&](const std::string& file, const std::string& anchor) { opened.emplace_back(file, anchor); });
    QMenu* menu = window->trayIcon()->contextMenu();
    ASSERT_NE(menu, nullptr);
    // Where the desktop's tray shows it on a right click.
    menu->popup(QPoint(40, 40));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    QAction* help = nullptr;
    for (QAction* item : menu->actions())
        if (item->isVisible() && item->text().remove('&') == "Help")
            help = item;
    ASSERT_NE(help, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(help).center());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front().first, dir.file("help/qplhelp-en/welcome.html"));
    EXPECT_EQ(opened.front().second, "");
}

TEST_F(MainWindow, WithMinCloseACloseRequestOnlyHides)
{
    writeConfig("min_close=1\n");
    trayAvailable = [] { return true; };
    make();
    window->show();
    window->closeRequest();
    EXPECT_FALSE(window->closedForGood());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindow, UnderTheServiceACloseRequestClosesForGoodDespiteMinClose)
{
    writeConfig("min_close=1\n", "[logging]\ntype=single\nfile=" + dir.file("monitor.log") + "\n");
    options.setBool("is_service", true);
    make();
    window->show();
    LNMonitor* m = addMonitor();
    result(m->id(), "gray", RunScheduled, ColorGreen, -1, "Success.");
    const std::string before = dir.read("config.ini");

    window->closeRequest();
    EXPECT_TRUE(window->closedForGood());
    EXPECT_EQ(window->treeInterface(), nullptr);
    EXPECT_EQ(window->engineProxy(), nullptr);
    EXPECT_NE(dir.read("config.ini"), before);
    EXPECT_NE(dir.read("config.ini").find("splPanels="), std::string::npos);
    EXPECT_NE(dir.read("monitor.log").find("Success."), std::string::npos);
    EXPECT_EQ(lastLine(dir.read("maintain.log")), "<<");
}

TEST_F(MainWindow, TerminationClosesForGoodAfterTheSaveQuestion)
{
    writeConfig("min_close=1\n");
    make();
    window->show();
    LNTreeInterface* facade = window->treeInterface();
    facade->insertGroup(std::make_unique<LNGroup>(0, "unsaved"), facade->findById(1));
    answerNextBox(QMessageBox::No);
    window->terminationRequest();
    EXPECT_TRUE(window->closedForGood());
}

// A password too long for the project file, reaching the model by a way
// no dialog guards: asking whether the project changed threw from the
// scrambler, the close handler was left half way and ignored every later
// Exit, "close" and termination signal. The question now comes, the save
// says why it fails, and the next request closes.
TEST_F(MainWindow, AnUnstorablePasswordKeepsTheProgramClosable)
{
    dir.write("net.xml", "<?xml version=\"1.0\"?><NetProject version=\"3\"><Connections/></NetProject>");
    make();
    window->show();
    ASSERT_EQ(window->project()->openFile(dir.file("net.xml")), QplProject::Done);
    addMonitor();
    device->setPassword(std::string(kMaxStoredPassword + 1, 'p'));

    int boxes = 0;
    std::vector<std::string> texts;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        ++boxes;
        texts.push_back(box->text().toStdString());
        // Yes to the first question, OK to the failure; No to the next question.
        if (box->button(QMessageBox::Yes))
            box->button(boxes == 1 ? QMessageBox::Yes : QMessageBox::No)->click();
        else
            box->button(QMessageBox::Ok)->click();
    });
    watch.start(10);
    window->miFileExitClick();
    ASSERT_EQ(boxes, 2) << "asked, then told why the save failed";
    EXPECT_NE(texts[1].find("506 bytes"), std::string::npos) << texts[1];
    EXPECT_FALSE(window->closedForGood());
    EXPECT_NE(window->treeInterface(), nullptr) << "the project is kept";
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.file("net.xml")));

    window->terminationRequest();
    EXPECT_EQ(boxes, 3);
    EXPECT_TRUE(window->closedForGood());
}

// Questions answered by a script, the first of them failing as a broken
// prompt would.
class FirstQuestionFails final : public UserPrompts
{
public:
    void showMessage(QWidget* o, Icon i, const std::string& t, const std::string& x) override { script.showMessage(o, i, t, x); }
    bool askYesNo(QWidget* o, const std::string& t, const std::string& x) override { return script.askYesNo(o, t, x); }
    Answer askYesNoCancel(QWidget* o, const std::string& t, const std::string& x) override
    {
        if (!failed) {
            failed = true;
            throw LCError("the question could not be asked");
        }
        return script.askYesNoCancel(o, t, x);
    }
    std::string chooseOpenFile(QWidget* o, const std::string& t, const std::string& s, const std::string& f) override
    {
        return script.chooseOpenFile(o, t, s, f);
    }
    std::string chooseSaveFile(QWidget* o, const std::string& t, const std::string& s, const std::string& f) override
    {
        return script.chooseSaveFile(o, t, s, f);
    }
    std::string chooseFolder(QWidget* o, const std::string& t, const std::string& s) override
    {
        return script.chooseFolder(o, t, s);
    }

    ScriptedPrompts script;
    bool failed = false;
};

// A close that fails part way says why and leaves the window closable: the
// next request runs the close anew.
TEST_F(MainWindow, AFailedCloseLeavesTheProgramClosable)
{
    FirstQuestionFails prompts;
    make(&prompts);
    window->show();
    LNTreeInterface* facade = window->treeInterface();
    facade->insertGroup(std::make_unique<LNGroup>(0, "unsaved"), facade->findById(1));
    EXPECT_NO_THROW(window->miFileExitClick());
    EXPECT_FALSE(window->closedForGood());
    ASSERT_EQ(prompts.script.shown("message").size(), 1u);
    EXPECT_EQ(prompts.script.shown("message")[0].text, "The program could not close: the question could not be asked");
    window->terminationRequest();  // answered No by the script
    EXPECT_TRUE(window->closedForGood());
    EXPECT_EQ(prompts.script.shown("question").size(), 1u);
    window.reset();  // before the prompts it was given
}

// A close right after start (or after a save) has nothing to save and
// asks nothing; an edit brings the question back.
TEST_F(MainWindow, TheSaveQuestionComesOnlyWithSomethingToSave)
{
    dir.write("net.xml", "<?xml version=\"1.0\"?><NetProject version=\"3\"><Connections/></NetProject>");
    make();
    window->show();
    ASSERT_EQ(window->project()->openFile(dir.file("net.xml")), QplProject::Done);
    int boxes = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ++boxes;
            box->button(QMessageBox::Cancel)->click();
        }
    });
    watch.start(10);

    LNTreeInterface* facade = window->treeInterface();
    facade->insertGroup(std::make_unique<LNGroup>(0, "edited"), facade->findById(1));
    window->miFileExitClick();
    EXPECT_EQ(boxes, 1) << "an edit is asked about";
    ASSERT_FALSE(window->closedForGood());

    ASSERT_EQ(window->project()->save(), QplProject::Done);
    window->miFileExitClick();
    EXPECT_EQ(boxes, 1) << "nothing left to save: no question";
    EXPECT_TRUE(window->closedForGood());
}

TEST_F(MainWindow, CancelToTheSaveQuestionKeepsEverythingRunning)
{
    make();
    window->show();
    LNTreeInterface* facade = window->treeInterface();
    facade->insertGroup(std::make_unique<LNGroup>(0, "unsaved"), facade->findById(1));
    answerNextBox(QMessageBox::Cancel);
    window->miFileExitClick();
    EXPECT_FALSE(window->closedForGood());
    EXPECT_NE(window->engineProxy(), nullptr);
    EXPECT_NE(window->treeInterface(), nullptr);
}

TEST_F(MainWindow, YesToTheSaveQuestionKeepsTheWindowWhenTheSaveFails)
{
    dir.write("net.xml", "<?xml version=\"1.0\"?><NetProject version=\"3\"><Connections/></NetProject>");
    make();
    window->show();
    ASSERT_EQ(window->project()->openFile(dir.file("net.xml")), QplProject::Done);
    LNTreeInterface* facade = window->treeInterface();
    facade->insertGroup(std::make_unique<LNGroup>(0, "unsaved"), facade->findById(1));
    // A folder where the project file was: the save cannot replace it.
    std::filesystem::remove(dir.file("net.xml"));
    std::filesystem::create_directory(dir.file("net.xml"));

    answerBoxes({QMessageBox::Yes, QMessageBox::Ok});  // save; then the error
    window->miFileExitClick();
    EXPECT_FALSE(window->closedForGood());
    EXPECT_NE(window->engineProxy(), nullptr);
    EXPECT_NE(window->treeInterface(), nullptr);

    // Saved where it can be, the next exit closes.
    std::filesystem::remove(dir.file("net.xml"));
    answerNextBox(QMessageBox::Yes);
    window->miFileExitClick();
    EXPECT_TRUE(window->closedForGood());
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.file("net.xml")));
}

std::vector<QMessageBox*> visibleBoxes()
{
    std::vector<QMessageBox*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            out.push_back(box);
    return out;
}

std::vector<LCActionRecord> recordsOf(const std::string& actionName)
{
    std::vector<LCActionRecord> out;
    for (const LCActionRecord& r : LCActionLog::instance()->snapshot())
        if (r.value("ACTION_NAME") == actionName)
            out.push_back(r);
    return out;
}

LNAction* boxAction(LNMonitor* monitor, const std::string& name)
{
    LNAction* a = LNActionFactory::create(ActionAlertMsg, monitor);
    a->setName(name);
    a->setParam("type", "error");
    a->setParam("caption", "Disk");
    a->setParam("message", "%MONITOR_NAME% is full");
    monitor->addAction(a);
    return a;
}

TEST_F(MainWindow, ABoxActionFiredTwiceShowsOneCriticalBoxAndLeavesOneRecord)
{
    make();
    window->show();
    LNAction* a = boxAction(addMonitor("disk"), "disk box");
    a->fire();
    ASSERT_TRUE(QTest::qWaitFor([] { return visibleBoxes().size() == 1; }, 10000));
    a->fire();  // still open: this firing is lost
    QTest::qWait(50);
    ASSERT_EQ(visibleBoxes().size(), 1u);
    QMessageBox* box = visibleBoxes().front();
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_EQ(box->windowTitle().toStdString(), "Disk");
    EXPECT_EQ(box->text().toStdString(), "disk is full");
    EXPECT_TRUE(recordsOf("disk box").empty()) << "the run waits for the box";

    box->button(QMessageBox::Ok)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !a->running(); }, 10000));
    a->wait();
    const auto records = recordsOf("disk box");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].value("IS_ERROR"), "false");
    EXPECT_EQ(records[0].value("RESULT"), "disk is full");
}

TEST_F(MainWindow, AnActionBoxLeftOpenDoesNotHoldUpTheExit)
{
    make();
    window->show();
    boxAction(addMonitor("left"), "left open")->fire();
    ASSERT_TRUE(QTest::qWaitFor([] { return !visibleBoxes().empty(); }, 10000));

    answerNextBox(QMessageBox::No);  // the save question
    window->closeRequest();  // waits for every action thread, the box's included
    EXPECT_TRUE(window->closedForGood());
    const auto records = recordsOf("left open");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].value("IS_ERROR"), "true");
    EXPECT_EQ(records[0].value("RESULT"), "Program is closing.");
}

TEST_F(MainWindow, UnderTheServiceWithoutADesktopABoxActionFailsAtOnce)
{
    options.setBool("is_service", true);
    make();
    LNAction* a = boxAction(addMonitor("svc"), "service box");
    a->fire();
    a->wait();
    EXPECT_TRUE(visibleBoxes().empty());
    const auto records = recordsOf("service box");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].value("RESULT"), "No desktop to show the message box.");
}

TEST_F(MainWindow, TheLastProjectsMonitorsRunAfterTheFirstShowing)
{
    GreetingServer server;
    ASSERT_TRUE(server.listening());
    dir.write("net.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<NetProject version=\"3\">"
                         "<Group id=\"5\" xpos=\"10\" ypos=\"10\" name=\"Office\" groupType=\"1\">"
                         "<Device id=\"6\" xpos=\"10\" ypos=\"10\" cnnCount=\"0\" devType=\"0\" name=\"here\" "
                         "autoResolve=\"0\" ipAddress=\"127.0.0.1\">"
                         "<Monitor id=\"7\" name=\"port\" type=\"TCP\" interval=\"1\" timeout=\"5\" state=\"1\">"
                         "<Probe serverPort=\"" + std::to_string(server.port()) + "\"/></Monitor>"
                         "</Device></Group><Connections/></NetProject>");
    writeConfig("load_data=1\nlast_opened=" + dir.file("net.xml") + "\n");
    make();
    EXPECT_EQ(window->caption().toStdString(), "Orvanta 1.1.3 - " + dir.file("net.xml"));
    EXPECT_TRUE(window->findChild<QTimer*>("tmrCheckMonitors")->isActive());
    const It at = window->treeInterface()->findById(7);
    ASSERT_NE(at, window->treeInterface()->tree()->end());
    auto* monitor = static_cast<LNMonitor*>(*at);
    EXPECT_FALSE(monitor->handedToEngine());  // not before the window was shown

    window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->monitorsGreen() == 1; }, 20000));
    // The list of the selected network root shows it green.
    const int row = window->treePresenter()->findListItem(7);
    ASSERT_GE(row, 0);
    EXPECT_EQ(window->treePresenter()->listModel()->at(row).color, ColorGreen);

    server.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->monitorsRed() == 1; }, 20000));
    EXPECT_EQ(window->monitorsGreen(), 0);
    const std::vector<LCMonitorRecord> records = monitorLog.snapshot();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].intValue("MONITOR_COLOR"), ColorGreen);
    EXPECT_EQ(records[1].intValue("MONITOR_COLOR"), ColorRed);
}

// A main window on options, logs and a journal of its own, as a user's
// window or as the service's; the journal keeps what it is given.
struct JournalWindow
{
    JournalWindow(const std::string& folder, bool service) : options(folder)
    {
        options.setBool("is_service", service);
        services.options = &options;
        services.language = &language;
        services.monitorLog = &monitorLog;
        services.actionLog = &actionLog;
        services.journal = [this](const std::string& text) {
            std::lock_guard<std::mutex> guard(lock);
            journalLines.push_back(text);
        };
        window = std::make_unique<TFrmMainORV>(services);
    }
    std::vector<std::string> journal() const
    {
        std::lock_guard<std::mutex> guard(lock);
        return journalLines;
    }

    LCOptions options;
    LCLanguage language{options};
    LCMonitorLog monitorLog{&options};
    LCActionLog actionLog{&options};
    TFrmMainORV::Services services;
    mutable std::mutex lock;
    std::vector<std::string> journalLines;  // guarded by lock
    std::unique_ptr<TFrmMainORV> window;
};

TEST_F(MainWindow, TheLastProjectsMonitorListIsFilledOnceAtTheFirstShowing)
{
    // Two devices of three monitors each: the network root lists all six.
    std::string devices;
    int id = 6;
    for (int d = 0; d < 2; ++d) {
        devices += "<Device id=\"" + std::to_string(id++) + "\" xpos=\"10\" ypos=\"10\" cnnCount=\"0\" devType=\"0\" "
                   "name=\"host" + std::to_string(d) + "\" autoResolve=\"0\" ipAddress=\"127.0.0.1\">";
        for (int m = 0; m < 3; ++m)
            devices += "<Monitor id=\"" + std::to_string(id++) + "\" name=\"port\" type=\"TCP\" interval=\"60\" "
                       "timeout=\"5\" state=\"0\"><Probe serverPort=\"9\"/></Monitor>";
        devices += "</Device>";
    }
    dir.write("net.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<NetProject version=\"3\">"
                         "<Group id=\"5\" xpos=\"10\" ypos=\"10\" name=\"Office\" groupType=\"1\">" + devices +
                         "</Group><Connections/></NetProject>");
    writeConfig("load_data=1\nlast_opened=" + dir.file("net.xml") + "\n");
    make();
    MonitorListModel* list = window->treePresenter()->listModel();
    // Nothing made yet: the language the list is written in comes with the
    // first showing.
    EXPECT_EQ(list->size(), 0);
    // A list is made in one go (a reset that leaves rows behind).
    int emptied = 0;
    int filled = 0;
    // The counters live on this test's stack, and the window (with its list)
    // outlives it: the connections end with the test, before the window's
    // closing empties the list.
    QObject counting;
    QObject::connect(list, &QAbstractItemModel::rowsRemoved, &counting, [&] { ++emptied; });
    QObject::connect(list, &QAbstractItemModel::modelReset, &counting, [&] { filled += list->size() > 0 ? 1 : 0; });
    QObject::connect(list, &QAbstractItemModel::rowsInserted, &counting, [&] { ++filled; });
    window->show();
    EXPECT_EQ(list->size(), 6);
    EXPECT_EQ(emptied, 0);
    EXPECT_EQ(filled, 1);
    auto* view = window->findChild<QTreeView*>("lstMonitors");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->model()->rowCount(), 6);
}

// The program folder cannot be written (here: its name is a plain file's):
// the window still comes up and says so once, and a service says it to the
// journal as well.
TEST(MainWindowFolder, AnUnwritableProgramFolderIsReportedOnce)
{
    testApplication();
    struct Case
    {
        const char* name;
        bool unwritable;
        bool service;
    };
    const Case cases[] = {
        {"writable", false, false},
        {"unwritable", true, false},
        {"unwritable, as a service", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        TempDir config;
        ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
        dir.write("plain", "not a folder");
        dir.write("config.ini", "[general]\nload_data=0\ncheck_updates=0\n");
        testing::internal::CaptureStderr();
        JournalWindow w(c.unwritable ? dir.file("plain") : dir.path(), c.service);
        const std::string errors = testing::internal::GetCapturedStderr();
        const std::string notice = "is not writable";
        EXPECT_EQ(occurrences(errors, notice), c.unwritable ? 1u : 0u) << errors;
        const std::string status = w.window->findChild<QLabel*>("lblStatus")->text().toStdString();
        EXPECT_EQ(occurrences(status, notice), c.unwritable ? 1u : 0u) << status;
        const std::vector<std::string> journal = w.journal();
        ASSERT_EQ(journal.size(), c.service ? 1u : 0u);
        if (c.service) {
            EXPECT_NE(journal[0].find(w.options.getString("current_dir")), std::string::npos) << journal[0];
        }
        w.window.reset();
        ::unsetenv("XDG_CONFIG_HOME");
    }
}

// A "config.ini" that could not be read (another user's, here a folder in
// its place) gave the default options without a word, and the close wrote
// them over it. Now the start says so once, where a service's failures go,
// and the close leaves the file alone.
TEST(MainWindowFolder, AnOptionsFileThatCannotBeReadIsSaidAtStartAndLeftAlone)
{
    testApplication();
    for (const bool service : {false, true}) {
        SCOPED_TRACE(service ? "service" : "desktop");
        TempDir dir;
        TempDir config;
        ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
        std::filesystem::create_directory(dir.file("config.ini"));
        testing::internal::CaptureStderr();
        auto w = std::make_unique<JournalWindow>(dir.path(), service);
        const std::string errors = testing::internal::GetCapturedStderr();
        const std::string notice = "The options file \"" + dir.file("config.ini") +
                                   "\" cannot be read (it is a folder): the program runs on the default options and "
                                   "leaves the file as it is.";
        EXPECT_EQ(occurrences(errors, notice), 1u) << errors;
        EXPECT_EQ(w->window->findChild<QLabel*>("lblStatus")->text().toStdString(), notice);
        EXPECT_EQ(w->journal(), service ? std::vector<std::string>{notice} : std::vector<std::string>{});
        EXPECT_NE(dir.read("maintain.log").find(notice), std::string::npos);
        w->window->saveOptions();
        EXPECT_TRUE(std::filesystem::is_directory(dir.file("config.ini")));
        w.reset();
        ::unsetenv("XDG_CONFIG_HOME");
    }
}

// A number the options file holds as no number ("abc") read as the
// default without a word, and the close wrote the default over it. Now the
// start says so once, naming the key and the value, and the close keeps the
// file's text.
TEST(MainWindowFolder, AValueTheOptionsFileCannotReadIsSaidAtStartAndKept)
{
    testApplication();
    TempDir dir;
    TempDir config;
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    dir.write("config.ini", "[general]\nmax_probe_num=abc\nwelcome=0\n");
    testing::internal::CaptureStderr();
    auto w = std::make_unique<JournalWindow>(dir.path(), false);
    const std::string errors = testing::internal::GetCapturedStderr();
    const std::string notice = "The options file \"" + dir.file("config.ini") +
                               "\" holds \"abc\" for max_probe_num [general], which is not a whole number: the "
                               "default 100 is used until it is changed in Options.";
    EXPECT_EQ(occurrences(errors, notice), 1u) << errors;
    EXPECT_EQ(w->window->findChild<QLabel*>("lblStatus")->text().toStdString(), notice);
    EXPECT_EQ(occurrences(dir.read("maintain.log"), notice), 1u);
    EXPECT_EQ(w->options.getInt("max_probe_num"), 100);
    w->window->saveOptions();
    EXPECT_NE(dir.read("config.ini").find("max_probe_num=abc"), std::string::npos) << dir.read("config.ini");
    w.reset();
    ::unsetenv("XDG_CONFIG_HOME");
}

// A project the service could not load left it running without monitors,
// with the reason in the maintain log alone.
TEST(MainWindowService, AProjectTheServiceCannotLoadIsSaidInTheJournalAndOnStandardError)
{
    testApplication();
    std::string deep;
    for (int level = 0; level < 120; ++level)
        deep += "<Group id=\"" + std::to_string(level + 5) + "\" xpos=\"1\" ypos=\"1\" name=\"g" +
                std::to_string(level) + "\" groupType=\"1\">";
    for (int level = 0; level < 120; ++level)
        deep += "</Group>";
    struct Case
    {
        const char* name;
        std::string text;
        const char* says;
    };
    const Case cases[] = {
        {"broken", "<NetProject version=\"3\"><Group></NetProject>", "Start-end tags mismatch"},
        {"too deep", "<NetProject version=\"3\">" + deep + "<Connections/></NetProject>", "Project parsing failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        TempDir config;
        ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
        dir.write("net.xml", c.text);
        dir.write("config.ini", "[general]\nload_data=1\ncheck_updates=0\nlast_opened=" + dir.file("net.xml") + "\n");
        testing::internal::CaptureStderr();
        JournalWindow w(dir.path(), true);
        const std::string errors = testing::internal::GetCapturedStderr();
        const std::vector<std::string> journal = w.journal();
        ASSERT_EQ(journal.size(), 1u);
        EXPECT_NE(journal[0].find(c.says), std::string::npos) << journal[0];
        EXPECT_EQ(occurrences(errors, "orv: " + journal[0] + "\n"), 1u) << errors;
        w.window.reset();
        ::unsetenv("XDG_CONFIG_HOME");
    }
}

// Under the service nobody reads the action log: a failed run's line goes
// to the journal too (and to the maintain log either way); the window of a
// user keeps it out of the journal.
TEST(MainWindowService, AFailedActionReachesTheJournalOnlyAsAService)
{
    testApplication();
    for (const bool service : {false, true}) {
        SCOPED_TRACE(service ? "service" : "window");
        TempDir dir;
        TempDir config;
        ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
        dir.write("config.ini", "[general]\nload_data=0\ncheck_updates=0\n");
        JournalWindow w(dir.path(), service);

        LNDevice device(2, nullptr, "srv", "127.0.0.1");
        LNMonitor monitor(3, &device, "web01", MonitorHttp, 60);
        LNAction* action = LNActionFactory::create(ActionExecApp, &monitor);
        action->setName("run the fixer");
        action->setParam("application", dir.file("no-fixer"));
        monitor.addAction(action);
        action->fire();
        action->wait();

        const std::vector<std::string> journal = w.journal();
        if (service) {
            ASSERT_EQ(journal.size(), 1u);
            EXPECT_EQ(journal[0], "Action \"run the fixer\" (program) of monitor \"web01\" on \"srv\" failed: Can not start \"" +
                                      dir.file("no-fixer") + "\": No such file or directory");
        } else {
            EXPECT_TRUE(journal.empty());
        }
        w.window.reset();
        ::unsetenv("XDG_CONFIG_HOME");
    }
}

// The window as the program makes it, with its dialogs (OrvForms), on
// screen, and in its project a group "office" below the network root
// holding a device at 127.0.0.1 named as given.
struct OfficeWindow
{
    explicit OfficeWindow(const std::string& deviceName) : services(f.services()), forms(services), window(forms.main())
    {
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        facade = window.treeInterface();
        auto* group = new LNGroup(0, "office");
        facade->insertGroup(std::unique_ptr<LNGroup>(group), facade->findById(1));
        device = new LNDevice(0, group, deviceName, "127.0.0.1");
        facade->insertDevice(std::unique_ptr<LNDevice>(device), facade->find(group));
    }

    // A TCP monitor of the device on `port`, checked every `interval`
    // seconds, with the time-out given (0: the monitor's own); started at
    // once when `start`.
    LNMonitor* addMonitor(const char* name, int interval, const std::string& port, int timeout, bool start)
    {
        auto* monitor = new LNMonitor(0, device, name, MonitorTcp, interval);
        monitor->setParam("serverPort", port);
        if (timeout > 0)
            monitor->setTimeout(timeout);
        facade->insertMonitor(std::unique_ptr<LNMonitor>(monitor), facade->find(device), start);
        return monitor;
    }

    // The device's node selected in the tree, and the row of its one
    // monitor in the list, as a click would select them. False when the
    // list does not show that one row.
    bool selectTheOneMonitor()
    {
        window.treePresenter()->rebuild();
        window.treePresenter()->selectNode(window.treePresenter()->nodeIndexOf(device->id()));
        auto* list = window.findChild<QTreeView*>("lstMonitors");
        if (list->model()->rowCount() != 1)
            return false;
        list->selectionModel()->select(list->model()->index(0, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        return true;
    }

    MainWindowFixture f;
    TFrmMainORV::Services services;
    OrvForms forms;
    TFrmMainORV& window;
    LNTreeInterface* facade = nullptr;
    LNDevice* device = nullptr;
};

// A termination signal (or "close" on the window's socket) that came while
// a monitor's dialog was open closed the window at once: the engine and the
// model were freed under the handler that had opened the dialog, which used
// the freed engine once the dialog's loop returned. The open dialogs are
// cancelled first, and the window closes for good once their loops have
// returned.
TEST(OrvForms, ATerminationWhileAMonitorsDialogIsOpenCancelsTheDialogFirst)
{
    OfficeWindow w("server");
    TFrmMainORV& window = w.window;
    // A running monitor with a result, whose dialog the close must cancel.
    LNMonitor* monitor = w.addMonitor("web", 60, "9", 2, true);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return monitor->color() == ColorGreen || monitor->color() == ColorRed || monitor->color() == ColorBlack; },
        10000));
    ASSERT_TRUE(w.selectTheOneMonitor());

    bool dialogShown = false;
    bool cancelledByTheClose = false;
    QTimer::singleShot(0, &window, [&] {
        const auto monitorDialog = [] {
            QWidget* modal = QApplication::activeModalWidget();
            return modal != nullptr && modal->objectName() == "FrmMonitorProp" ? modal : nullptr;
        };
        dialogShown = QTest::qWaitFor([&] { return monitorDialog() != nullptr; }, 5000);
        // As the termination signal's handler does.
        window.terminationRequest();
        cancelledByTheClose = monitorDialog() == nullptr;
        // Left open, the dialog would hold the test: it goes as the user
        // would cancel it.
        if (auto* left = qobject_cast<QDialog*>(monitorDialog()))
            left->reject();
    });
    // The list's Properties, as Enter or a double click asks for it: the
    // dialog's own loop runs until the dialog is closed.
    window.findChild<QAction*>("miMonitorProp")->trigger();
    EXPECT_TRUE(dialogShown);
    EXPECT_TRUE(cancelledByTheClose);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.closedForGood(); }, 10000));
}

// The window paused a monitor for as long as its dialog stayed open: it
// was not checked, it dropped out of the colour counts, and an Apply did
// not check it anew until the dialog was closed. An administrator who left
// the dialog open silenced the monitor and its alerts.
TEST(OrvForms, AMonitorWhoseDialogIsOpenIsStillCheckedAndApplyChecksItAnew)
{
    ScriptedPeer service({ScriptedPeer::expect("\r\n"), ScriptedPeer::send("+OK\r\n")});
    OfficeWindow w("server");
    TFrmMainORV& window = w.window;
    // One check an hour: every further check comes from the dialog's Apply.
    LNMonitor* monitor = w.addMonitor("port", 3600, std::to_string(service.port()), 5, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.monitorsGreen() == 1; }, 20000));
    ASSERT_TRUE(w.selectTheOneMonitor());
    auto* tree = window.findChild<QTreeView*>("trvNet");
    // The colour rows as the tree shows them.
    const auto colourRows = [tree] {
        std::vector<std::string> rows;
        for (int r = 1; r < tree->model()->rowCount(); ++r)
            rows.push_back(tree->model()->index(r, 0).data().toString().toStdString());
        return rows;
    };
    const std::vector<std::string> greenRows{"Green monitors (1)", "Red monitors (0)", "Black monitors (0)"};
    const std::vector<std::string> redRows{"Green monitors (0)", "Red monitors (1)", "Black monitors (0)"};
    ASSERT_TRUE(QTest::qWaitFor([&] { return colourRows() == greenRows; }, 5000)) << colourRows().front();

    struct Seen
    {
        bool shown = false;
        int stateWhileOpen = -1;
        std::vector<std::string> rowsWhileOpen;
        bool redAfterApply = false;
        std::vector<std::string> rowsAfterApply;
        int connectionsBeforeOk = 0;
    } seen;
    QTimer::singleShot(0, &window, [&] {
        auto* dialog = qobject_cast<TFrmMonitorProp*>(QApplication::activeModalWidget());
        seen.shown = QTest::qWaitFor(
            [&] { return (dialog = qobject_cast<TFrmMonitorProp*>(QApplication::activeModalWidget())) != nullptr; },
            5000);
        if (!seen.shown)
            return;
        QTest::qWait(200);
        seen.stateWhileOpen = monitor->runState();
        seen.rowsWhileOpen = colourRows();
        // The port typed as a user would, then Apply: the dialog stays open.
        auto* port = dialog->control<QComboBox>("cboServerPortTCP");
        port->lineEdit()->selectAll();
        QTest::keyClicks(port->lineEdit(), QString::number(ScriptedPeer::closedPort()));
        QTest::mouseClick(dialog->btnApply, Qt::LeftButton);
        seen.redAfterApply = QTest::qWaitFor([&] { return monitor->color() == ColorRed; }, 20000);
        (void)QTest::qWaitFor([&] { return colourRows() == redRows; }, 5000);
        seen.rowsAfterApply = colourRows();
        seen.connectionsBeforeOk = service.connections();
        // Back to the working port, and OK.
        port->lineEdit()->selectAll();
        QTest::keyClicks(port->lineEdit(), QString::number(service.port()));
        QTest::mouseClick(dialog->btnOK, Qt::LeftButton);
        if (QApplication::activeModalWidget() == dialog)
            dialog->reject();
    });
    window.findChild<QAction*>("miMonitorProp")->trigger();
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.stateWhileOpen, RunScheduled);
    EXPECT_EQ(seen.rowsWhileOpen, greenRows);
    EXPECT_TRUE(seen.redAfterApply) << monitor->statusText();
    EXPECT_EQ(seen.rowsAfterApply, redRows);
    // The OK that wrote the port had it checked at once as well.
    EXPECT_TRUE(service.waitForConnections(seen.connectionsBeforeOk + 1, std::chrono::seconds(20)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return colourRows() == greenRows; }, 20000));
    EXPECT_NE(monitor->runState(), RunPaused);
}

// Every text the window shows in its visible labels and in the cells of its
// visible lists and trees (all rows, all columns).
std::vector<std::string> renameShownTexts(QWidget* window)
{
    std::vector<std::string> texts;
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->isVisible() && !label->text().isEmpty())
            texts.push_back(label->objectName().toStdString() + ": " + label->text().toStdString());
    for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>()) {
        if (!view->isVisible() || !view->model())
            continue;
        QAbstractItemModel* model = view->model();
        std::vector<QModelIndex> parents{QModelIndex()};
        while (!parents.empty()) {
            const QModelIndex parent = parents.back();
            parents.pop_back();
            for (int r = 0; r < model->rowCount(parent); ++r)
                for (int c = 0; c < model->columnCount(parent); ++c) {
                    const QModelIndex cell = model->index(r, c, parent);
                    texts.push_back(view->objectName().toStdString() + ": " + cell.data().toString().toStdString());
                    if (c == 0 && model->hasChildren(cell))
                        parents.push_back(cell);
                }
        }
    }
    return texts;
}

// A rename left the old name on screen: the line above the list kept
// "localhost (127.0.0.1)" until the selection changed, and each list row's
// Device column until its monitor was next checked. The group and device
// dialogs are used as a user would; afterwards no view shows the old name.
TEST(OrvForms, ARenameShowsInEveryViewAtOnce)
{
    OfficeWindow w("localhost");
    TFrmMainORV& window = w.window;
    LNDevice* device = w.device;
    device->setAutoResolve(false);  // a static address: OK asks no lookup
    LNGroup* group = device->parentGroup();
    for (const char* name : {"web", "mail"})
        w.addMonitor(name, 3600, "80", 0, false);
    window.treePresenter()->rebuild();

    struct Case
    {
        LNElement* element;
        const char* command;
        const char* dialog;
        const char* field;
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {device, "miDeviceProp", "FrmDeviceProp", "edtDeviceName", "localhost", "box1"},
        {group, "miGroupProp", "FrmGroupProp", "edtGroupName", "office", "floor2"},
    };
    const auto shows = [&](const std::string& text) {
        std::vector<std::string> where;
        for (const std::string& shown : renameShownTexts(&window))
            if (shown.find(text) != std::string::npos)
                where.push_back(shown);
        return where;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        window.treePresenter()->selectNode(window.treePresenter()->nodeIndexOf(c.element->id()));
        QApplication::processEvents();
        // Both monitors are listed with the element's name before.
        ASSERT_GE(shows(c.before).size(), 2u);
        bool edited = false;
        QTimer::singleShot(0, &window, [&] {
            QWidget* dialog = nullptr;
            if (!QTest::qWaitFor([&] {
                    dialog = QApplication::activeModalWidget();
                    return dialog != nullptr && dialog->objectName() == c.dialog;
                }, 5000))
                return;
            auto* name = dialog->findChild<QLineEdit*>(c.field);
            name->selectAll();
            QTest::keyClicks(name, c.after);
            auto* ok = dialog->findChild<QPushButton*>("btnOK");
            edited = ok != nullptr && ok->isEnabled();
            if (edited)
                QTest::mouseClick(ok, Qt::LeftButton);
            if (QApplication::activeModalWidget() == dialog)
                qobject_cast<QDialog*>(dialog)->reject();
        });
        ASSERT_TRUE(window.findChild<QAction*>(c.command)->isEnabled());
        window.findChild<QAction*>(c.command)->trigger();
        ASSERT_TRUE(edited);
        EXPECT_EQ(shows(c.before), std::vector<std::string>{});
        EXPECT_FALSE(shows(c.after).empty());
        EXPECT_FALSE(shows(std::string("lblMCPath: ")).empty());
    }
    // The list's Device column and the line above it name the new device.
    window.treePresenter()->selectNode(window.treePresenter()->nodeIndexOf(device->id()));
    QApplication::processEvents();
    EXPECT_EQ(shows("lstMonitors: box1").size(), 2u);
    EXPECT_EQ(shows("lblMCPath: ").size(), 1u);
    EXPECT_EQ(shows("floor2").empty(), false);
}

TEST(OrvForms, WindowsAreMadeInTheProgramsOrder)
{
    testApplication();
    TempDir dir;
    TempDir config;
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    dir.write("config.ini", "[general]\nload_data=0\ncheck_updates=0\n");
    LCOptions options(dir.path());
    LCLanguage language(options);
    LCMonitorLog monitorLog(&options);
    LCActionLog actionLog(&options);
    TFrmMainORV::Services services;
    services.options = &options;
    services.language = &language;
    services.monitorLog = &monitorLog;
    services.actionLog = &actionLog;
    {
        OrvForms forms(services);
        EXPECT_EQ(forms.creationOrder(),
                  (std::vector<std::string>{"FrmMainORV", "FrmGroupProp", "FrmAbout", "FrmDeviceProp",
                                            "FrmMonitorProp", "FrmActionProp", "FrmOptions", "FrmScanWizard",
                                            "FrmFindDevice", "FrmAddRange", "FrmUpdate", "FrmWinAuth"}));
    }
    ::unsetenv("XDG_CONFIG_HOME");
}

} // namespace
