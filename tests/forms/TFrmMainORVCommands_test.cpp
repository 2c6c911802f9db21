#include "support/MainWindowFixture.h"

#include "support/GreetingServer.h"
#include "FakeEngine.h"
#include "HeldLookup.h"
#include "RunCommand.h"
#include "ScriptedPeer.h"
#include "MaintainLogLines.h"
#include "model/LNDevice.h"
#include "model/LNEnums.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"
#include "model/LNTreeInterface.h"
#include "monitoring/LEReactorFactory.h"
#include "app/TerminationSignal.h"
#include "ScopedEnv.h"
#include "TempDir.h"
#include "monitoring/QplAoProxy.h"
#include "logs/LCActionRecord.h"
#include "logs/LCMonitorRecord.h"
#include "project/LNConnector.h"
#include "project/QplProject.h"
#include "views/LNMapPresenter.h"
#include "views/EngineMessageBatch.h"
#include "views/EngineMessageEvent.h"
#include "views/LNTreePresenter.h"
#include "views/MonitorListModel.h"
#include "views/NetTreeModel.h"
#include "views/OrvStrings.h"
#include "forms/ElidedLabel.h"
#include "forms/UserPrompts.h"
#include "forms/WholeTextBox.h"
#include "qt/OutsideTexts.h"
#include "qt/UserInput.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFont>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <filesystem>
#include <vector>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

struct WindowCommands : ::testing::Test
{
    MainWindowFixture f;

    // The window's facade sends its engine requests to a recorder.
    void recordEngine() { f.window().treeInterface()->setEngine(&engine); }

    std::string engineRequests() const
    {
        std::string text;
        for (const FakeEngine::Request& r : engine.requests())
            text += r.op + (r.op == "add" ? (r.start ? " start" : "") : "") +
                    (r.op == "remove" ? " kind " + std::to_string(r.reportKind) : "") + ";";
        return text;
    }

    static bool processUntil(const std::function<bool()>& done, int ms = 60000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    FakeEngine engine;
};

void setRunState(LNMonitor* monitor, int state, int color = ColorGreen)
{
    monitor->changeResult([&](LNMonitor::Result& r) {
        r.runState = state;
        r.color = color;
    });
}

TEST_F(WindowCommands, RunStateAndCommandGiveTheEngineRequest)
{
    f.make();
    LNGroup* group = f.addGroup("Office");
    LNDevice* device = f.addDevice(group, "server");
    LNMonitor* monitor = f.addMonitor(device, "web");
    f.rebuild();
    recordEngine();
    struct Case
    {
        const char* command;
        int state;
        const char* requests;
    };
    const Case cases[] = {
        {"miMonitorCheck", RunStopped, "add start;"},  {"miMonitorCheck", RunScheduled, "checknow;"},
        {"miMonitorCheck", RunChecking, ""},           {"miMonitorCheck", RunPaused, "run;"},
        {"miMonitorPause", RunStopped, ""},            {"miMonitorPause", RunScheduled, "pause;"},
        {"miMonitorPause", RunChecking, ""},           {"miMonitorPause", RunPaused, ""},
        {"miMonitorStop", RunStopped, ""},             {"miMonitorStop", RunScheduled, "remove kind 4;"},
        {"miMonitorStop", RunChecking, ""},            {"miMonitorStop", RunPaused, "remove kind 4;"},
        {"pmiMonitorCheck", RunPaused, "run;"},        {"pmiMonitorStop", RunScheduled, "remove kind 4;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " in state " + std::to_string(c.state));
        setRunState(monitor, c.state);
        f.selectNode(device->id());
        ASSERT_EQ(f.rowCount(), 1);
        f.selectRows({0});
        engine.clearRequests();
        // The command is enabled exactly when it has a request to make.
        EXPECT_EQ(f.trigger(c.command), std::string(c.requests) != "");
        EXPECT_EQ(engineRequests(), c.requests);
    }
    // Stop leaves the monitor in the project.
    EXPECT_EQ(f.window().treeInterface()->elementById(monitor->id()), monitor);
}

// Check all was greyed until a row was selected, so a group the wizard had
// just filled (its monitors added stopped, none selected) could not be
// started as the wizard advises. It checks every row, selected or not, and
// is greyed only for an empty list.
TEST_F(WindowCommands, CheckAllQueuesEveryRowSelectedOrNot)
{
    f.make();
    LNGroup* office = f.addGroup("Office");
    LNDevice* device = f.addDevice(office, "server");
    LNMonitor* a = f.addMonitor(device, "a");
    LNMonitor* b = f.addMonitor(device, "b");
    LNDevice* empty = f.addDevice(office, "printer");
    setRunState(b, RunPaused);
    f.rebuild();
    recordEngine();
    const std::vector<std::string> everyRow{"add " + std::to_string(a->id()), "run " + std::to_string(b->id())};
    // From the device and from its group (as the wizard advises for the
    // group it has just filled), through the Monitor menu.
    for (const int node : {device->id(), office->id()}) {
        for (const std::vector<int>& selected : {std::vector<int>{}, std::vector<int>{1}}) {
            SCOPED_TRACE(testing::Message() << "node " << node << ", rows " << selected.size());
            engine.clearRequests();
            setRunState(a, RunStopped);
            setRunState(b, RunPaused);
            f.selectNode(node);
            f.selectRows(selected);
            EXPECT_TRUE(f.trigger("miMonitorCheckAll"));
            EXPECT_EQ(engine.requestTexts(), everyRow);
        }
    }
    f.selectNode(empty->id());
    EXPECT_EQ(f.rowCount(), 0);
    EXPECT_FALSE(f.action("miMonitorCheckAll")->isEnabled());
}

TEST_F(WindowCommands, StoppedMonitorSurvivesSaveAndReopen)
{
    f.make();
    LNDevice* device = f.addDevice(f.addGroup("Office"), "server");
    LNMonitor* monitor = f.addMonitor(device, "kept");
    setRunState(monitor, RunScheduled);
    f.rebuild();
    recordEngine();
    f.selectNode(device->id());
    f.selectRows({0});
    ASSERT_TRUE(f.trigger("miMonitorStop"));
    const std::string file = f.dir.file("kept.xml");
    f.prompts.choose(file);
    ASSERT_TRUE(f.trigger("miFileSaveAs"));
    setRunState(monitor, RunStopped);
    f.window().treeInterface()->setEngine(f.window().engineProxy());

    f.prompts.answer(false);  // do not save again
    f.prompts.choose(file);
    ASSERT_TRUE(f.trigger("miFileOpen"));
    const std::vector<std::string> captions = f.nodeCaptions();
    EXPECT_NE(std::find(captions.begin(), captions.end(), "server (127.0.0.1)"), captions.end());
    const auto named = [&] {
        LNTreeInterface* facade = f.window().treeInterface();
        for (auto it = facade->tree()->begin(); it != facade->tree()->end(); ++it)
            if ((*it)->kind() == ElementMonitor && static_cast<LNMonitor*>(*it)->name() == "kept")
                return true;
        return false;
    };
    EXPECT_TRUE(named());
}

// However File Open ends early (the open dialog cancelled on an empty or a
// full project, or the save question cancelled), the monitor log has been
// written and still holds its records, and nothing else changes: no engine request, no new
// engine, no hand-over armed, the same tree and caption, and the log views
// still follow the selection.
TEST(WindowFileOpen, EndedBeforeTheOpenChangesNothingMore)
{
    struct Case
    {
        const char* name;
        bool content;
        bool cancelQuestion;
        std::size_t questions;
        std::size_t openDialogs;
    };
    const Case cases[] = {
        {"empty project, open dialog cancelled", false, false, 0, 1},
        {"No to saving, open dialog cancelled", true, false, 1, 1},
        {"save question cancelled", true, true, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeEngine engine;
        MainWindowFixture f;
        f.make();
        LNMonitor* monitor = nullptr;
        LNDevice* device = nullptr;
        if (c.content) {
            device = f.addDevice(f.addGroup("Office"), "server");
            monitor = f.addMonitor(device, "web");
            f.rebuild();
        }
        f.window().treeInterface()->setEngine(&engine);
        LCMonitorRecord old;
        old.setField("RESULT", "before");
        f.monitorLog.add(old);
        f.monitorLog.setFileName(f.dir.file("monitors.log"));
        const std::vector<std::string> before = f.nodeCaptions();
        const int generation = f.window().engineGeneration();
        const QString caption = f.window().caption();
        const int monitors = f.window().treeInterface()->monitorCount();

        if (c.cancelQuestion)
            f.prompts.answerCancel();
        else
            f.prompts.answer(false);
        f.prompts.choose("");
        ASSERT_TRUE(f.trigger("miFileOpen"));
        EXPECT_EQ(f.prompts.shown("question").size(), c.questions);
        EXPECT_EQ(f.prompts.shown("open").size(), c.openDialogs);
        EXPECT_EQ(f.monitorLog.size(), 1u);
        EXPECT_EQ(f.monitorLog.pendingCount(), 0u);
        EXPECT_NE(f.dir.read("monitors.log").find("before"), std::string::npos);
        EXPECT_TRUE(engine.requests().empty());
        EXPECT_EQ(f.window().engineGeneration(), generation);
        EXPECT_FALSE(f.window().findChild<QTimer*>("tmrCheckMonitors")->isActive());
        EXPECT_EQ(f.nodeCaptions(), before);
        EXPECT_EQ(f.window().caption(), caption);
        EXPECT_EQ(f.window().treeInterface()->monitorCount(), monitors);
        if (!monitor)
            continue;
        // The selection still drives the commands and the log views.
        LCMonitorRecord fresh;
        fresh.setIntField("ID", monitor->id());
        fresh.setField("RESULT", "after");
        f.monitorLog.add(fresh);
        f.window().tmrLoggingTimer();
        f.selectNode(device->id());
        f.selectRows({0});
        EXPECT_TRUE(f.action("miMonitorProp")->isEnabled());
        ASSERT_TRUE(f.trigger("tiThisMonitorLog"));
        auto* log = f.window().findChild<QTreeWidget*>("lstThisMonitorLog");
        ASSERT_EQ(log->topLevelItemCount(), 1);
        EXPECT_EQ(log->topLevelItem(0)->text(1).toStdString(), "after");
    }
}

TEST_F(WindowCommands, FileNewAsksOnlyForAProjectWithContentAndCancelKeepsIt)
{
    f.make();
    ASSERT_TRUE(f.trigger("miFileNew"));
    EXPECT_TRUE(f.prompts.shown("question").empty());

    LNDevice* device = f.addDevice(f.addGroup("Office"), "server");
    f.addMonitor(device, "web");
    f.rebuild();
    f.prompts.answerCancel();
    ASSERT_TRUE(f.trigger("miFileNew"));
    EXPECT_EQ(f.prompts.shown("question").size(), 1u);
    EXPECT_EQ(f.window().treeInterface()->monitorCount(), 1);

    f.prompts.answer(false);
    ASSERT_TRUE(f.trigger("miFileNew"));
    EXPECT_EQ(f.window().treeInterface()->monitorCount(), 0);
    EXPECT_EQ(f.nodeCaptions().size(), 4u);
}

// New, Open and Save as that the user cancels keep the project, and the
// logs' views keep every row they showed.
TEST_F(WindowCommands, ACancelledNewOpenOrSaveAsKeepsTheLogsShown)
{
    f.make();
    LNMonitor* monitor = f.addMonitor(f.addDevice(f.addGroup("Office"), "server"), "web");
    f.rebuild();
    LCMonitorRecord record;
    record.setField("TIME_STAMP", "2026-12-16 09:00:00");
    record.setField("MONITOR_NAME", "web");
    record.setField("RESULT", "kept result");
    record.setIntField("ID", monitor->id());
    record.setIntField("MONITOR_COLOR", ColorRed);
    f.monitorLog.add(record);
    LCActionRecord fired;
    fired.setField("TIME_STAMP", "2026-12-16 09:00:00");
    fired.setField("ACTION_NAME", "alert");
    fired.setField("RESULT", "kept action");
    fired.setField("MONITOR_NAME", "web");
    fired.setIntField("ACTION_TYPE", ActionAlertFile);
    f.actionLog.add(fired);
    auto* monitors = f.window().findChild<QTreeWidget*>("lstAllMonitorLog");
    auto* actions = f.window().findChild<QTreeWidget*>("lstActionLog");
    ASSERT_NE(monitors, nullptr);
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(f.trigger("miViewAllMonitorLog"));
    f.window().tmrLoggingTimer();
    const auto shows = [](QTreeWidget* view, const QString& text) {
        if (view->topLevelItemCount() != 1)
            return false;
        const QTreeWidgetItem* row = view->topLevelItem(0);
        for (int column = 0; column < row->columnCount(); ++column)
            if (row->text(column) == text)
                return true;
        return false;
    };
    ASSERT_TRUE(shows(monitors, "kept result"));
    ASSERT_TRUE(shows(actions, "kept action"));

    struct Case
    {
        const char* name;
        const char* command;
        std::function<void()> cancel;
    };
    const Case cases[] = {
        {"New, Cancel at the question", "miFileNew", [&] { f.prompts.answerCancel(); }},
        {"Open, Cancel at the question", "miFileOpen", [&] { f.prompts.answerCancel(); }},
        {"Open, No and then no file", "miFileOpen", [&] { f.prompts.answer(false); f.prompts.choose(""); }},
        {"Save as, no file", "miFileSaveAs", [&] { f.prompts.choose(""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.addGroup("Changed");  // something to lose, so New and Open ask
        f.rebuild();
        c.cancel();
        ASSERT_TRUE(f.trigger(c.command));
        f.window().tmrLoggingTimer();
        EXPECT_EQ(f.window().treeInterface()->monitorCount(), 1);
        EXPECT_TRUE(shows(monitors, "kept result"));
        EXPECT_TRUE(shows(actions, "kept action"));
    }
}

// New and Open asked "The project has changed" of a project just opened or
// saved as it stands; they ask only when there is something to lose.
TEST_F(WindowCommands, FileNewAndOpenAskNothingOfAnUnchangedProject)
{
    f.make();
    f.addDevice(f.addGroup("Office"), "server");
    f.rebuild();
    const std::string file = f.dir.file("office.xml");
    f.prompts.choose(file);
    ASSERT_TRUE(f.trigger("miFileSaveAs"));
    f.prompts.clear();

    f.prompts.choose(file);
    ASSERT_TRUE(f.trigger("miFileOpen"));  // saved as it stands
    EXPECT_TRUE(f.prompts.shown("question").empty());
    EXPECT_EQ(f.window().treeInterface()->deviceCount(), 1);
    ASSERT_TRUE(f.trigger("miFileNew"));  // opened as it stands
    EXPECT_TRUE(f.prompts.shown("question").empty());
    EXPECT_EQ(f.nodeCaptions().size(), 4u);

    f.prompts.choose(file);
    ASSERT_TRUE(f.trigger("miFileOpen"));
    f.addGroup("Changed");
    f.rebuild();
    f.prompts.answerCancel();
    ASSERT_TRUE(f.trigger("miFileNew"));
    ASSERT_EQ(f.prompts.shown("question").size(), 1u);
    EXPECT_EQ(f.prompts.shown("question")[0].text, "The project has changed. Do you want to save it?");
    f.prompts.answerCancel();
    ASSERT_TRUE(f.trigger("miFileOpen"));
    EXPECT_EQ(f.prompts.shown("question").size(), 2u);
    EXPECT_EQ(f.window().treeInterface()->deviceCount(), 1);
}

// Checks against a loopback server run while the project is replaced: the
// old monitors must stay alive until the engine has let go of them.
TEST_F(WindowCommands, FileNewAndOpenWhileChecksRun)
{
    GreetingServer server;
    ASSERT_TRUE(server.listening());
    f.make();
    const auto build = [&] {
        LNDevice* device = f.addDevice(f.addGroup("Lab"), "loop");
        for (int i = 0; i < 6; ++i)
            f.addMonitor(device, "tcp" + std::to_string(i), server.port(), true);
        f.rebuild();
    };
    build();
    ASSERT_TRUE(processUntil([&] { return f.monitorLog.size() >= 6; }));
    const std::string file = f.dir.file("lab.xml");
    f.prompts.choose(file);
    ASSERT_TRUE(f.trigger("miFileSaveAs"));

    f.prompts.answer(false);
    ASSERT_TRUE(f.trigger("miFileNew"));
    EXPECT_EQ(f.window().treeInterface()->monitorCount(), 0);

    build();
    ASSERT_TRUE(processUntil([&] { return f.monitorLog.size() >= 6; }));
    f.prompts.answer(false);
    f.prompts.choose(file);
    ASSERT_TRUE(f.trigger("miFileOpen"));
    EXPECT_EQ(f.window().treeInterface()->monitorCount(), 6);
    // The opened project's monitors reach the new engine and report again.
    f.monitorLog.clear();
    EXPECT_TRUE(processUntil([&] { return f.monitorLog.size() >= 6; }));
}

// A device known by name only ("held.test"): each ICMP check of it looks the
// name up first, a step that does not look at the check's stop flag, and
// then writes the address into the device.
LNDevice* addDeviceKnownByName(MainWindowFixture& f, LNGroup* group)
{
    LNDevice* device = f.addDevice(group, "far", "");
    device->setHostName("held.test");
    device->setAutoResolve(true);
    return device;
}

// A started ICMP monitor of the device.
LNMonitor* addStartedPing(MainWindowFixture& f, LNDevice* device, const std::string& name)
{
    auto owned = std::make_unique<LNMonitor>(0, device, name, MonitorIcmp, 3600);
    for (const auto& [key, value] : std::map<std::string, std::string>{{"retryCount", "1"}, {"ttl", "64"}, {"packetSize", "32"}})
        owned->setParam(key, value);
    owned->setTimeout(1);
    LNMonitor* monitor = owned.get();
    LNTreeInterface* facade = f.window().treeInterface();
    facade->insertMonitor(std::move(owned), facade->find(device), true);
    return monitor;
}

// How long a lookup is held at most when the test releases it itself: far
// beyond any command's time on a busy machine.
constexpr std::chrono::milliseconds kLongHold = std::chrono::seconds(180);

// Waits until the checks that engines left running at their stop have
// ended, so nothing of a test is still in use by one of them.
bool leftChecksEnd()
{
    return WindowCommands::processUntil([] { return LEReactorFactory::checks_left_behind() == 0; }, 120000);
}

// The window is made with an ICMP monitor of a device known by name, in the
// group "Lab", whose first check has ended; its list row is selected.
// Unless `ownWait`, the removals' wait for the engine is cut short (the
// elements are kept until the engine has let go of them).
void makeWithHeldPing(MainWindowFixture& f, LNGroup*& group, LNDevice*& device, LNMonitor*& monitor, bool ownWait = false)
{
    f.make();
    if (!ownWait)
        f.window().treeInterface()->setRemoveWaitLimit(std::chrono::milliseconds(100));
    group = f.addGroup("Lab");
    device = addDeviceKnownByName(f, group);
    monitor = addStartedPing(f, device, "ping");
    f.rebuild();
    f.selectNode(device->id());
    f.selectRows({0});
    // The window has shown the first result: Check is offered again.
    LNMonitor* m = monitor;
    ASSERT_TRUE(WindowCommands::processUntil(
        [&] { return m->runState() == RunScheduled && f.action("miMonitorCheck")->isEnabled(); }, 120000));
}

// A monitor whose check is held inside its name lookup, a step that does not
// look at the check's stop flag, and then stopped from the list. After the
// lookup the check writes its device's address and reads the monitor's
// settings, so both must outlive it. Its first check ends at once.
struct HeldCheckCommands : WindowCommands
{
    HeldLookup names{std::map<std::string, std::string>{{"held.test", "127.0.0.1"}}};
    ProcessLookupScope scope{names};
    LNGroup* group = nullptr;
    LNDevice* device = nullptr;
    LNMonitor* monitor = nullptr;

    void SetUp() override { makeWithHeldPing(f, group, device, monitor); }
    void TearDown() override
    {
        names.release();
        EXPECT_TRUE(leftChecksEnd());
    }

    // Check now, held in the lookup; then Stop, clicked as that check began:
    // the window still showed the monitor scheduled (the click and the tick
    // crossed), so the engine lets the running check go.
    void checkThenStop()
    {
        names.hold(1);
        ASSERT_TRUE(f.trigger("miMonitorCheck"));
        ASSERT_TRUE(names.waitUntilHeld(1)) << "the check never reached its name lookup";
        setRunState(monitor, RunScheduled, monitor->color());
        f.selectRows({});
        f.selectRows({0});
        ASSERT_TRUE(processUntil([&] { return f.action("miMonitorStop")->isEnabled(); }, 20000));
        ASSERT_TRUE(f.trigger("miMonitorStop"));
        ASSERT_TRUE(processUntil([&] { return monitor->runState() == RunStopped; }, 20000));
    }
};

TEST_F(HeldCheckCommands, DeleteAfterStopKeepsTheMonitorUntilItsCheckHasEnded)
{
    checkThenStop();
    f.prompts.answer(true);
    ASSERT_TRUE(f.trigger("miMonitorRemove"));
    EXPECT_EQ(f.rowCount(), 0);
    EXPECT_EQ(f.window().treeInterface()->monitorCount(), 0);
    // Gone from the window, kept in memory while the check runs.
    EXPECT_EQ(f.window().treeInterface()->parkedCount(), 1);
    names.release();
    EXPECT_TRUE(processUntil([&] { return f.window().treeInterface()->releaseParked() == 0; }, 20000));
    EXPECT_FALSE(names.overheld());
}

TEST_F(HeldCheckCommands, OpenAfterStopKeepsTheOldProjectUntilItsCheckHasEnded)
{
    checkThenStop();
    const std::string file = f.dir.file("lab.xml");
    f.prompts.choose(file);
    ASSERT_TRUE(f.trigger("miFileSaveAs"));
    // The check goes on once the old project has left the tree, while the
    // open is still under way.
    bool kept = false;
    const QMetaObject::Connection hook = QObject::connect(f.window().treePresenter()->treeModel(), &QAbstractItemModel::modelReset, [&] {
        kept = f.window().treeInterface()->parkedCount() == 1;
        names.release();
    });
    f.prompts.answer(false);
    f.prompts.choose(file);
    const bool opened = f.trigger("miFileOpen");
    QObject::disconnect(hook);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(kept) << "the old project was freed while its check still ran";
    // The saved copy of the project is the one shown now.
    EXPECT_EQ(f.window().treeInterface()->monitorCount(), 1);
    EXPECT_EQ(f.window().treeInterface()->deviceCount(), 1);
    EXPECT_TRUE(processUntil([&] { return f.window().treeInterface()->releaseParked() == 0; }, 20000));
    EXPECT_FALSE(names.overheld());
}

// Where a command is given: the device or its group selected, in the tree
// or on the map.
struct CommandPlace
{
    const char* name;
    bool map;
    bool group;
};
const CommandPlace kCommandPlaces[] = {
    {"the device selected in the tree", false, false},
    {"the group selected in the tree", false, true},
    {"the device selected on the map", true, false},
    {"the group selected on the map", true, true},
};

// Selects the device or its group where the place says; false when the
// window cannot show it there.
bool selectAt(MainWindowFixture& f, const CommandPlace& place, const LNElement* device, const LNElement* group)
{
    const LNElement* e = place.group ? group : device;
    f.trigger("miViewTree");
    f.selectNode(e->id());
    if (!place.map)
        return true;
    f.trigger("miViewMap");
    QApplication::processEvents();
    return f.window().mapPresenter()->selectedElement() == e;
}

// A device that says when it is freed.
struct WatchedDevice final : LNDevice
{
    explicit WatchedDevice(bool& freed) : LNDevice(0, nullptr, "far", "127.0.0.1"), freed(freed) {}
    ~WatchedDevice() override { freed = true; }
    bool& freed;
};

// The named commands of the window's menus, pop-ups and toolbars.
std::vector<std::string> windowCommandNames(const TFrmMainORV& window)
{
    std::vector<std::string> names;
    for (const QAction* a : window.findChildren<QAction*>()) {
        const std::string name = a->objectName().toStdString();
        if (!name.empty() && name.rfind("qt_", 0) != 0 && !a->isSeparator())
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// Takes the addresses the window opens instead of a browser.
class WalkedLinks : public QObject
{
    Q_OBJECT
public:
    WalkedLinks()
    {
        for (const char* scheme : kSchemes)
            QDesktopServices::setUrlHandler(scheme, this, "openUrl");
    }
    ~WalkedLinks() override
    {
        for (const char* scheme : kSchemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }

public slots:
    void openUrl(const QUrl&) {}

private:
    static constexpr const char* kSchemes[] = {"http", "https", "file", "mailto"};
};

// What the walk below needs kept apart from the machine: no browser, no
// companion program, no update server but a closed port on loopback.
struct CommandWalkScope
{
    WalkedLinks links;
    TempDir data;
    ScopedEnv dataHome{"XDG_DATA_HOME", data.path()};
    ScopedEnv dataDirs{"XDG_DATA_DIRS", data.path()};
    ScopedEnv update{"ORV_UPDATE_SERVER", "127.0.0.1:9"};
};

// Yes to each question a command asks (the removal, saving the project
// first, writing over the file chosen for that), and the file to each
// chooser (where to save, what to open).
constexpr std::size_t kScriptedYes = 3;
constexpr std::size_t kScriptedFiles = 2;
void scriptYesAndFile(MainWindowFixture& f, const std::string& file)
{
    for (std::size_t i = 0; i < kScriptedYes; ++i)
        f.prompts.answer(true);
    for (std::size_t i = 0; i < kScriptedFiles; ++i)
        f.prompts.choose(file);
}

// Gives every command of the window at every place, each answering Yes to
// its question and choosing `otherProject` (written anew with
// `otherBytes` each time) in its file chooser, on a project of one device
// with a monitor in the group "Lab": the commands after which the device
// has been freed, each with the first place it did so from.
std::vector<std::pair<std::string, const CommandPlace*>> commandsThatFreeADevice(const std::string& otherProject,
                                                                                 const std::string& otherBytes)
{
    std::vector<std::pair<std::string, const CommandPlace*>> found;
    std::unique_ptr<MainWindowFixture> w;
    bool freed = true;
    LNGroup* group = nullptr;
    LNDevice* device = nullptr;
    const auto fresh = [&] {
        w.reset();
        w = std::make_unique<MainWindowFixture>();
        w->make();
        group = w->addGroup("Lab");
        freed = false;
        auto* watched = new WatchedDevice(freed);
        watched->setParentGroup(group);
        LNTreeInterface* facade = w->window().treeInterface();
        facade->insertDevice(std::unique_ptr<LNDevice>(watched), facade->find(group));
        device = watched;
        w->addMonitor(device, "web");
        w->rebuild();
    };
    for (const CommandPlace& place : kCommandPlaces) {
        fresh();
        for (const std::string& name : windowCommandNames(w->window())) {
            if (freed || w->window().closedForGood())
                fresh();
            if (!selectAt(*w, place, device, group) || !w->action(name)->isEnabled())
                continue;
            std::ofstream(otherProject, std::ios::binary | std::ios::trunc) << otherBytes;
            const std::size_t asked = w->prompts.shown("question").size();
            const std::size_t chosen = w->prompts.shown("open").size() + w->prompts.shown("save").size();
            scriptYesAndFile(*w, otherProject);
            w->trigger(name);
            QApplication::processEvents();
            // A removal that found the monitor in the engine (a check command
            // before it handed it over) keeps what it took until the engine
            // has let go: the walk waits for that, however long the engine
            // takes, rather than for the removal's own limit.
            WindowCommands::processUntil([&] {
                LNTreeInterface* facade = w->window().treeInterface();
                return freed || facade == nullptr || facade->releaseParked() == 0;
            }, 120000);
            // What the command did not ask for is taken back.
            for (std::size_t i = w->prompts.shown("question").size() - asked; i < kScriptedYes; ++i)
                w->prompts.askYesNo(nullptr, "", "");
            const std::size_t chooser = w->prompts.shown("open").size() + w->prompts.shown("save").size() - chosen;
            for (std::size_t i = chooser; i < kScriptedFiles; ++i)
                w->prompts.chooseOpenFile(nullptr, "", "", "");
            const bool known = std::any_of(found.begin(), found.end(), [&](const auto& c) { return c.first == name; });
            if (freed && !known)
                found.emplace_back(name, &place);
        }
    }
    w.reset();
    return found;
}

// A removed monitor whose check still runs keeps everything the check
// touches, and no command waits for such a check. The commands are found by
// walking the window's own: every one that frees a device is given while
// the device's monitor is held in a check (inside its name lookup, after
// which it writes the address into the device), once after the monitor was
// deleted and once while it is still in the project. The command returns and
// the window answers while the check still hangs; when the check ends,
// nothing it touches has been freed (AddressSanitizer watches).
TEST_F(WindowCommands, NoCommandFreesWhatARunningCheckTouchesOrWaitsForIt)
{
    CommandWalkScope walk;
    const std::string other = walk.data.file("other.xml");
    std::string otherBytes;
    {
        MainWindowFixture blank;
        blank.make();
        blank.prompts.choose(other);
        ASSERT_TRUE(blank.trigger("miFileSaveAs"));
        std::ifstream in(other, std::ios::binary);
        otherBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ASSERT_FALSE(otherBytes.empty());
    }
    const auto found = commandsThatFreeADevice(other, otherBytes);
    std::vector<std::string> foundNames;
    for (const auto& c : found)
        foundNames.push_back(c.first);
    // The walk finds what the menus name for it, and whatever else does it.
    for (const char* named : {"miDeviceRemove", "miGroupRemove", "pmiMapRemove", "miFileNew", "miFileOpen", "miFileExit"})
        EXPECT_NE(std::find(foundNames.begin(), foundNames.end(), named), foundNames.end()) << named;

    HeldLookup names{std::map<std::string, std::string>{{"held.test", "127.0.0.1"}}};
    ProcessLookupScope scope{names};
    for (const auto& [command, place] : found) {
        for (const bool deletedFirst : {true, false}) {
            SCOPED_TRACE(command + " with " + place->name +
                         (deletedFirst ? ", the device's monitor deleted" : ", the device's monitor still there"));
            MainWindowFixture w;
            LNGroup* group = nullptr;
            LNDevice* device = nullptr;
            LNMonitor* monitor = nullptr;
            makeWithHeldPing(w, group, device, monitor);
            ASSERT_FALSE(HasFatalFailure());
            // Held until released below: the stand-in's own limit only ends a
            // test that never releases, and a busy machine must not reach it.
            names.hold(1, kLongHold);
            ASSERT_TRUE(w.trigger("miMonitorCheck"));
            ASSERT_TRUE(names.waitUntilHeld(1, kLongHold)) << "the check never reached its name lookup";
            const int answered = names.answered();
            if (deletedFirst) {
                w.prompts.answer(true);
                ASSERT_TRUE(w.trigger("miMonitorRemove"));
                ASSERT_EQ(w.window().treeInterface()->parkedCount(), 1);
            }
            ASSERT_TRUE(selectAt(w, *place, device, group));
            std::ofstream(other, std::ios::binary | std::ios::trunc) << otherBytes;
            scriptYesAndFile(w, other);
            ASSERT_TRUE(w.trigger(command));
            bool posted = false;
            QTimer::singleShot(0, [&] { posted = true; });
            EXPECT_TRUE(processUntil([&] { return posted; }, 120000)) << "the window stopped answering";
            EXPECT_EQ(names.answered(), answered) << "the command waited for the check";

            names.release();
            EXPECT_TRUE(leftChecksEnd());
            EXPECT_TRUE(processUntil([&] {
                LNTreeInterface* facade = w.window().treeInterface();
                return facade == nullptr || facade->releaseParked() == 0;
            }, 120000));
            EXPECT_FALSE(names.overheld());
        }
    }
}

// A check held in its name lookup while Remove group takes its device away,
// or while File > Open puts in its place a project whose elements have the
// very ids of the old ones: when the lookup answers late, what it found and
// the result it leads to reach nothing. No record of the old check lands in
// the monitor log, and the project opened keeps its own device's address
// and shows only its own monitor's results in the list.
TEST_F(WindowCommands, ALateLookupAnswerAfterRemoveGroupOrOpenReachesNothing)
{
    CommandWalkScope walk;
    const std::string other = walk.data.file("other.xml");
    const std::string otherAddress = "127.0.0.2";
    std::string otherBytes;
    int otherDevice = 0;
    int otherMonitor = 0;
    {
        // Made in the order the held project below is, so the ids match.
        MainWindowFixture made;
        made.make();
        LNDevice* d = made.addDevice(made.addGroup("Lab"), "far", otherAddress);
        LNMonitor* m = made.addMonitor(d, "web", ScriptedPeer::closedPort());
        m->setInterval(3600);
        made.rebuild();
        otherDevice = d->id();
        otherMonitor = m->id();
        made.prompts.choose(other);
        ASSERT_TRUE(made.trigger("miFileSaveAs"));
        std::ifstream in(other, std::ios::binary);
        otherBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ASSERT_FALSE(otherBytes.empty());
    }
    HeldLookup names{std::map<std::string, std::string>{{"held.test", "127.0.0.1"}}};
    ProcessLookupScope scope{names};
    struct Case
    {
        const char* command;
        bool groupSelected;
        bool opensOther;
    };
    for (const Case& c : {Case{"miGroupRemove", true, false}, Case{"miFileOpen", false, true}}) {
        SCOPED_TRACE(c.command);
        MainWindowFixture w;
        LNGroup* group = nullptr;
        LNDevice* device = nullptr;
        LNMonitor* monitor = nullptr;
        makeWithHeldPing(w, group, device, monitor);
        ASSERT_FALSE(HasFatalFailure());
        const int oldMonitor = monitor->id();
        ASSERT_EQ(device->id(), otherDevice);
        ASSERT_EQ(oldMonitor, otherMonitor);
        names.hold(1);
        ASSERT_TRUE(w.trigger("miMonitorCheck"));
        ASSERT_TRUE(names.waitUntilHeld(1)) << "the check never reached its name lookup";
        w.selectNode(c.groupSelected ? group->id() : device->id());
        std::ofstream(other, std::ios::binary | std::ios::trunc) << otherBytes;
        // Remove group: Yes to the removal. Open: No to saving the held
        // project first, and the other project's file.
        const std::size_t asked = w.prompts.shown("question").size();
        const std::size_t chosen = w.prompts.shown("open").size();
        w.prompts.answer(!c.opensOther);
        if (c.opensOther)
            w.prompts.choose(other);
        ASSERT_TRUE(w.trigger(c.command));
        QApplication::processEvents();
        ASSERT_EQ(w.prompts.shown("question").size(), asked + 1);
        ASSERT_EQ(w.prompts.shown("open").size(), chosen + (c.opensOther ? 1 : 0));
        LNTreeInterface* facade = w.window().treeInterface();
        ASSERT_NE(facade, nullptr);
        if (c.opensOther) {
            auto* opened = dynamic_cast<LNMonitor*>(facade->elementById(otherMonitor));
            ASSERT_NE(opened, nullptr) << "the other project was not opened";
            EXPECT_EQ(opened->name(), "web");
        } else {
            EXPECT_EQ(facade->elementById(oldMonitor), nullptr);
        }
        const std::size_t logged = w.monitorLog.size();

        // The lookup answers; the check it held ends, and every message it
        // leads to has been handled.
        names.release();
        EXPECT_TRUE(leftChecksEnd());
        EXPECT_TRUE(processUntil([&] { return facade->releaseParked() == 0; }, 30000));
        bool posted = false;
        QTimer::singleShot(0, [&] { posted = true; });
        EXPECT_TRUE(processUntil([&] { return posted; }, 20000));
        QApplication::sendPostedEvents();

        std::vector<std::pair<int, std::string>> records;
        w.monitorLog.visit([&](const auto& all) {
            for (std::size_t i = logged; i < all.size(); ++i)
                records.emplace_back(all[i].intValue("ID"), all[i].value("RESULT"));
        });
        if (!c.opensOther) {
            EXPECT_TRUE(records.empty()) << records.size() << " records, the first " << records.front().second;
            continue;
        }
        auto* opened = dynamic_cast<LNMonitor*>(facade->elementById(otherMonitor));
        ASSERT_NE(opened, nullptr);
        const std::string own = opened->statusText();
        for (const auto& [id, result] : records)
            EXPECT_TRUE(id != otherMonitor || result == "Can not connect to port (connection refused).") << result;
        auto* openedDevice = dynamic_cast<LNDevice*>(facade->elementById(otherDevice));
        ASSERT_NE(openedDevice, nullptr);
        EXPECT_EQ(openedDevice->ipAddress(), otherAddress);
        // On screen: the opened device's list shows its own monitor as it is.
        w.selectNode(otherDevice);
        MonitorListModel* list = w.window().treePresenter()->listModel();
        ASSERT_TRUE(processUntil([&] { return list->size() == 1; }, 20000));
        QApplication::sendPostedEvents();
        bool ownStatusShown = own.empty();
        for (const QString& cell : list->at(0).cells)
            ownStatusShown = ownStatusShown || cell.toStdString() == own;
        EXPECT_TRUE(ownStatusShown) << own;
    }
}

// Each removal waits for the engine at the window's own limit, which ends
// well before a check held in its name lookup does: the command returns and
// the window handles what comes next while the lookup still hangs, and the
// removed elements are kept until the check has ended. The lookup is held
// for at most kHeld; a window that waited for it (no limit, or a limit
// longer than that) sees it answer first. What the removals and the window's
// end say in the maintain log, found by reading the whole file the run
// wrote, begins with the time and names no place in the sources.
TEST_F(WindowCommands, ARemovalHoldsTheWindowNoLongerThanItsLimitWhileACheckHangs)
{
    constexpr auto kHeld = std::chrono::seconds(7);
    HeldLookup names{std::map<std::string, std::string>{{"held.test", "127.0.0.1"}}};
    ProcessLookupScope scope{names};
    enum class Selected { MonitorRow, Device, Group };
    struct Case
    {
        const char* command;
        Selected selected;
    };
    for (const Case& c : {Case{"miMonitorRemove", Selected::MonitorRow}, Case{"miDeviceRemove", Selected::Device},
                          Case{"miGroupRemove", Selected::Group}}) {
        SCOPED_TRACE(c.command);
        MainWindowFixture w;
        LNGroup* group = nullptr;
        LNDevice* device = nullptr;
        LNMonitor* monitor = nullptr;
        makeWithHeldPing(w, group, device, monitor, true);
        ASSERT_FALSE(HasFatalFailure());
        const int removedId = c.selected == Selected::Group    ? group->id()
                              : c.selected == Selected::Device ? device->id()
                                                               : monitor->id();
        const std::string removedName = c.selected == Selected::Group    ? "Lab"
                                        : c.selected == Selected::Device ? "far"
                                                                         : "ping";
        names.hold(1, kHeld);
        ASSERT_TRUE(w.trigger("miMonitorCheck"));
        ASSERT_TRUE(names.waitUntilHeld(1)) << "the check never reached its name lookup";
        const int answered = names.answered();
        if (c.selected == Selected::MonitorRow)
            w.selectRows({0});
        else
            w.selectNode(c.selected == Selected::Group ? group->id() : device->id());
        const std::size_t asked = w.prompts.shown("question").size();
        w.prompts.answer(true);
        ASSERT_TRUE(w.trigger(c.command));
        bool handled = false;
        QTimer::singleShot(0, [&] { handled = true; });
        ASSERT_TRUE(processUntil([&] { return handled; }, 30000));
        EXPECT_EQ(names.answered(), answered) << "the window answered only once the check's lookup had";
        ASSERT_EQ(w.prompts.shown("question").size(), asked + 1);
        LNTreeInterface* facade = w.window().treeInterface();
        EXPECT_EQ(facade->elementById(removedId), nullptr);
        EXPECT_EQ(facade->monitorCount(), 0);
        EXPECT_EQ(facade->parkedCount(), 1) << "the removed elements were not kept for the check";
        // On screen: the list is empty, and the tree no longer shows what
        // was removed.
        EXPECT_EQ(w.rowCount(), 0);
        if (c.selected != Selected::MonitorRow) {
            for (const std::string& caption : w.nodeCaptions())
                EXPECT_EQ(caption.find(removedName), std::string::npos) << caption;
        }

        // The window ends while the check still hangs; then the check ends.
        const std::string logFile = w.options.getString("current_dir") + "maintain.log";
        w.close();
        names.release();
        EXPECT_TRUE(leftChecksEnd());
        std::ifstream in(logFile, std::ios::binary);
        const std::string log{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        int removals = 0;
        for (const std::string& line : maintainlog::lines(log)) {
            EXPECT_TRUE(maintainlog::stamped(line) || maintainlog::runHeader(line)) << line;
            EXPECT_FALSE(maintainlog::namesASourcePlace(line)) << line;
            removals += line.find("Removal:") != std::string::npos ? 1 : 0;
        }
        // The removal that kept what the check held, and the window's end
        // that found it still kept.
        EXPECT_EQ(removals, 2) << log;
    }
}

// SIGTERM while a check hangs closes the window for good at once; the check
// is left to end on its own.
TEST_F(HeldCheckCommands, ATerminationWhileACheckHangsEndsTheProgram)
{
    TerminationSignal termination;
    ASSERT_TRUE(termination.installed());
    QObject::connect(&termination, &TerminationSignal::terminationRequested, &f.window(), &TFrmMainORV::terminationRequest);
    bool finished = false;
    QObject::connect(&f.window(), &TFrmMainORV::finished, [&] { finished = true; });
    names.hold(1);
    ASSERT_TRUE(f.trigger("miMonitorCheck"));
    ASSERT_TRUE(names.waitUntilHeld(1)) << "the check never reached its name lookup";
    const int answered = names.answered();

    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    EXPECT_TRUE(processUntil([&] { return finished; }, 30000));
    EXPECT_TRUE(f.window().closedForGood());
    EXPECT_EQ(names.answered(), answered) << "the close waited for the check";
}

// A termination after removals of a monitor whose check hangs, each held
// at the window's own limit and kept for the check: a Delete alone, a
// Delete and then the removal of the device or the group while the first
// is still kept, the group's removal with the monitor still in it. The
// signal comes once the commands have returned, or just before the last
// one (it then waits while that removal holds the window). The questions
// are real boxes, each with a loop of its own, or scripted ones. Every
// route closes the window for good without waiting for the check, and the
// window is no longer on screen.
TEST_F(WindowCommands, ATerminationAfterRemovalsOfAHangingCheckEndsTheProgram)
{
    HeldLookup names{std::map<std::string, std::string>{{"held.test", "127.0.0.1"}}};
    ProcessLookupScope scope{names};
    struct Case
    {
        const char* name;
        bool deleteFirst;
        const char* then;  // null: nothing after the Delete
        bool groupSelected;
        bool signalBeforeLast;
        bool realBoxes;
        // The save question at the end is left unanswered; a second
        // termination comes while it waits.
        bool signalAgainAtTheQuestion = false;
    };
    const Case cases[] = {
        {"Delete", true, nullptr, false, false, false},
        {"Delete, then Remove device", true, "miDeviceRemove", false, false, false},
        {"Delete, then Remove group", true, "miGroupRemove", true, false, false},
        {"Remove group with the monitor in it", false, "miGroupRemove", true, false, false},
        {"Delete, then Remove group, signalled before it", true, "miGroupRemove", true, true, false},
        {"Delete, then Remove group, asked in boxes", true, "miGroupRemove", true, false, true},
        {"Delete, then Remove device, asked in boxes, signalled before it", true, "miDeviceRemove", false, true, true},
        {"Delete, then Remove device, asked in boxes, the save question left to a second signal", true, "miDeviceRemove",
         false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindowFixture w;
        w.standardPrompts = c.realBoxes;
        LNGroup* group = nullptr;
        LNDevice* device = nullptr;
        LNMonitor* monitor = nullptr;
        makeWithHeldPing(w, group, device, monitor, true);
        ASSERT_FALSE(HasFatalFailure());
        TerminationSignal termination;
        ASSERT_TRUE(termination.installed());
        QObject::connect(&termination, &TerminationSignal::terminationRequested, &w.window(),
                         &TFrmMainORV::terminationRequest);
        bool finished = false;
        QObject::connect(&w.window(), &TFrmMainORV::finished, [&] { finished = true; });
        // The boxes are answered as a user does: Yes to each removal, No to
        // saving the project at the end (or nothing, and a second signal).
        bool signalled = false;
        bool signalledAgain = false;
        QElapsedTimer sinceSignalledAgain;
        bool stillAskedAfterIt = false;
        std::vector<std::string> boxTexts;
        QTimer answerer;
        QObject::connect(&answerer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || !box->button(QMessageBox::Yes))
                return;
            if (signalledAgain) {
                // Left to the second signal. A close that dropped it would
                // wait for an answer for ever: answered No after a long
                // while, so that the test ends and says so.
                if (sinceSignalledAgain.elapsed() > 60000) {
                    stillAskedAfterIt = true;
                    box->button(QMessageBox::No)->click();
                }
                return;
            }
            boxTexts.push_back(box->text().toStdString());
            if (signalled && c.signalAgainAtTheQuestion) {
                signalledAgain = true;
                sinceSignalledAgain.start();
                ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
                return;
            }
            box->button(signalled ? QMessageBox::No : QMessageBox::Yes)->click();
        });
        if (c.realBoxes)
            answerer.start(10);
        const auto command = [&](const std::string& name) {
            if (!c.realBoxes)
                w.prompts.answer(true);
            return w.trigger(name);
        };
        const auto signal = [&] {
            signalled = true;
            return ::kill(::getpid(), SIGTERM) == 0;
        };

        names.hold(1, kLongHold);
        ASSERT_TRUE(w.trigger("miMonitorCheck"));
        ASSERT_TRUE(names.waitUntilHeld(1)) << "the check never reached its name lookup";
        const int answered = names.answered();
        if (c.deleteFirst) {
            w.selectRows({0});
            ASSERT_TRUE(command("miMonitorRemove"));
            ASSERT_EQ(w.window().treeInterface()->parkedCount(), 1) << "the Delete did not keep the monitor";
        }
        if (c.then != nullptr) {
            w.selectNode(c.groupSelected ? group->id() : device->id());
            if (c.signalBeforeLast) {
                ASSERT_TRUE(signal());
            }
            ASSERT_TRUE(command(c.then));
            if (!c.signalBeforeLast) {
                EXPECT_EQ(w.window().treeInterface()->monitorCount(), 0);
            }
        }
        if (!signalled) {
            ASSERT_TRUE(signal());
        }

        EXPECT_TRUE(processUntil([&] { return finished; }, 120000)) << "the termination was not acted on";
        EXPECT_TRUE(w.window().closedForGood());
        EXPECT_FALSE(w.window().isVisible());
        EXPECT_EQ(names.answered(), answered) << "the close waited for the check";
        if (c.realBoxes) {
            EXPECT_FALSE(boxTexts.empty()) << "no box was asked";
        }
        if (c.signalAgainAtTheQuestion) {
            EXPECT_TRUE(signalledAgain) << "the close asked nothing";
            EXPECT_FALSE(stillAskedAfterIt) << "the second termination left the save question waiting";
        }
        answerer.stop();
        names.release();
        EXPECT_TRUE(leftChecksEnd());
    }
}

// Several monitors deleted at once, each with a check held inside its name
// lookup: every removal reaches the engine before the window waits for any,
// so the window waits once for them all, not once per monitor in turn.
TEST_F(WindowCommands, DeletingSeveralCheckingMonitorsAsksEveryRemovalBeforeWaiting)
{
    HeldLookup names{std::map<std::string, std::string>{{"held.test", "127.0.0.1"}}};
    ProcessLookupScope scope{names};
    f.make();
    // Long enough that a wait per monitor would outlast the helper below.
    f.window().treeInterface()->setRemoveWaitLimit(std::chrono::seconds(60));
    LNDevice* device = addDeviceKnownByName(f, f.addGroup("Lab"));
    std::vector<LNMonitor*> monitors;
    LNTreeInterface* facade = f.window().treeInterface();
    for (const char* name : {"one", "two", "three"})
        monitors.push_back(addStartedPing(f, device, name));
    f.rebuild();
    f.selectNode(device->id());
    f.selectRows({0, 1, 2});
    ASSERT_TRUE(processUntil([&] {
        return std::all_of(monitors.begin(), monitors.end(), [](const LNMonitor* m) { return m->runState() == RunScheduled; }) &&
               f.action("miMonitorCheck")->isEnabled();
    }, 20000));
    names.hold(3);
    ASSERT_TRUE(f.trigger("miMonitorCheck"));
    ASSERT_TRUE(names.waitUntilHeld(3)) << "the checks never reached their name lookups";

    // Lets the checks go once the engine has stopped all three monitors, or
    // after a while when it never does.
    std::atomic<bool> allAsked{false};
    std::thread helper([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < until) {
            if (std::all_of(monitors.begin(), monitors.end(), [](const LNMonitor* m) { return m->runState() == RunStopped; })) {
                allAsked = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        names.release();
    });
    f.prompts.answer(true);
    const bool triggered = f.trigger("miMonitorRemove");
    helper.join();
    ASSERT_TRUE(triggered);
    EXPECT_TRUE(allAsked) << "the window waited for one removal before asking the next";
    EXPECT_EQ(f.rowCount(), 0);
    EXPECT_EQ(facade->monitorCount(), 0);
    EXPECT_TRUE(processUntil([&] { return facade->releaseParked() == 0; }, 20000));
    EXPECT_FALSE(names.overheld());
}

TEST_F(WindowCommands, TreePopupAddsGroupAndDeviceThroughTheDialogs)
{
    f.make();
    auto* tree = f.window().findChild<QTreeView*>("trvNet");
    auto* popup = f.window().findChild<QMenu*>("pmTree");
    tree->expandAll();
    const QRect root = tree->visualRect(tree->model()->index(0, 0));
    // What a right click on the node asks of the view.
    emit tree->customContextMenuRequested(root.center());
    EXPECT_TRUE(popup->isVisible());
    popup->close();

    f.dialogs.acceptGroup("Branch");
    ASSERT_TRUE(f.trigger("pmiGroupAdd"));
    LNTreeInterface* facade = f.window().treeInterface();
    auto group = facade->findGroupByName("Branch");
    ASSERT_NE(group, facade->tree()->end());
    // The new group's node is selected: a device goes below it.
    f.dialogs.acceptDevice("printer", "10.0.0.9");
    ASSERT_TRUE(f.trigger("pmiDeviceAdd"));
    EXPECT_EQ(f.nodeCaptions()[1], "Branch");
    EXPECT_EQ(f.nodeCaptions()[2], "printer (10.0.0.9)");
    EXPECT_EQ(facade->deviceCount(), 1);

    // Cancel adds nothing (and the dialogs' elements are not leaked).
    ASSERT_TRUE(f.trigger("pmiDeviceAdd"));
    EXPECT_EQ(facade->deviceCount(), 1);
    EXPECT_EQ(f.dialogs.asked(), (std::vector<std::string>{"newGroup", "newDevice", "newDevice"}));
}

// Add group under the 100th nested group made a file that neither orv nor
// the project file tool would load again. Every add that would pass the
// nesting limit is refused in the limit's words before its dialog opens;
// what stands on the last level is saved and opens again.
TEST_F(WindowCommands, AddsStopAtTheNestingLimitAndWhatIsSavedOpensAgain)
{
    f.make();
    LNGroup* group = nullptr;
    for (int level = 1; level <= 99; ++level)
        group = f.addGroup("g" + std::to_string(level), group);
    f.rebuild();
    LNTreeInterface* facade = f.window().treeInterface();
    f.selectNode(group->id());
    f.dialogs.acceptGroup("last");
    ASSERT_TRUE(f.trigger("miGroupAdd"));
    const auto last = facade->findGroupByName("last");
    ASSERT_NE(last, facade->tree()->end());
    EXPECT_EQ(facade->tree()->depth(last), 100);

    const std::string limit = ": groups and devices nest at most 100 levels deep, and so do the elements inside a monitor.";
    f.selectNode((*last)->id());
    for (const char* item : {"miGroupAdd", "pmiGroupAdd", "miDeviceAdd"}) {
        SCOPED_TRACE(item);
        f.prompts.clear();
        ASSERT_TRUE(f.trigger(item));
        const std::vector<ScriptedPrompts::Shown> told = f.prompts.shown("message");
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].icon, UserPrompts::Icon::Warning);
        EXPECT_EQ(told[0].text, std::string("Error. This adds a ") + (item[2] == 'D' ? "device" : "group") + " on level 101" + limit);
    }
    EXPECT_EQ(f.dialogs.asked(), std::vector<std::string>{"newGroup"}) << "no dialog for an add that cannot be";
    EXPECT_EQ(facade->tree()->size(), 4u + 100u);

    f.selectNode(group->id());
    f.dialogs.acceptDevice("bottom", "10.0.0.9");
    ASSERT_TRUE(f.trigger("miDeviceAdd"));
    f.addMonitor(static_cast<LNDevice*>(*facade->findById(facade->tree()->idCounter)), "kept");
    const std::string file = f.dir.file("deep.xml");
    f.prompts.clear();
    f.prompts.choose(file);
    ASSERT_TRUE(f.trigger("miFileSaveAs"));
    f.prompts.choose(file);
    ASSERT_TRUE(f.trigger("miFileOpen"));
    EXPECT_TRUE(f.prompts.shown("message").empty()) << f.prompts.shown("message").front().text;
    const std::vector<std::string> captions = f.nodeCaptions();
    EXPECT_NE(std::find(captions.begin(), captions.end(), "bottom (10.0.0.9)"), captions.end());
    EXPECT_NE(std::find(captions.begin(), captions.end(), "last"), captions.end());
}

// The monitor list fitted its columns to whole names: a device named with
// megabytes held the window, and a stop, for minutes after its load, and
// the question before a removal laid out the whole name as well. Both show
// the start of a long name, as the tree does.
TEST_F(WindowCommands, TheListAndTheRemoveQuestionShowTheStartOfALongName)
{
    f.make();
    const std::string name(2'000'000, 'n');
    LNGroup* group = f.addGroup(name);
    LNDevice* device = f.addDevice(group, name, "10.0.0.7");
    f.addMonitor(device, name);
    f.rebuild();
    f.selectNode(device->id());
    ASSERT_EQ(f.rowCount(), 1);
    const std::string shown = std::string(1000, 'n') + "\xE2\x80\xA6";
    const QAbstractItemModel* list = f.window().findChild<QTreeView*>("lstMonitors")->model();
    std::vector<std::string> cells;
    for (int column = 0; column < list->columnCount(); ++column)
        cells.push_back(list->index(0, column).data().toString().toStdString());
    EXPECT_EQ(std::count(cells.begin(), cells.end(), shown), 2) << "the monitor's and the device's name";
    for (const std::string& cell : cells)
        EXPECT_LE(cell.size(), shown.size());

    f.selectNode(group->id());
    f.prompts.answer(false);
    ASSERT_TRUE(f.trigger("miGroupRemove"));
    const std::vector<ScriptedPrompts::Shown> asked = f.prompts.shown("question");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].text.ends_with("\n\n\"" + shown + "\"")) << asked[0].text.substr(0, 200);
    EXPECT_EQ(static_cast<LNGroup*>(*f.window().treeInterface()->findById(group->id()))->name(), name);
}

// Ctrl+S replaced a file that the project file tool had saved since orv
// opened it, and the group added there was gone. The window asks first,
// as the tool does; No keeps the other program's file, Yes replaces it, and
// a file orv itself saved last is saved again without a question.
TEST_F(WindowCommands, SaveAsksBeforeReplacingAFileChangedOnDisk)
{
    f.make();
    f.addDevice(f.addGroup("Office"), "server");
    f.rebuild();
    const std::string file = f.dir.file("shared.xml");
    f.prompts.choose(file);
    ASSERT_TRUE(f.trigger("miFileSaveAs"));
    f.prompts.choose(file);
    ASSERT_TRUE(f.trigger("miFileOpen"));
    f.prompts.clear();

    // Another program saves the file with a group of its own.
    std::string other = f.dir.read("shared.xml");
    other.insert(other.find("<Connections"), "<Group id=\"900\" name=\"Theirs\" xpos=\"0\" ypos=\"0\"/>\n");
    f.dir.write("shared.xml", other);

    f.window().show();
    f.window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window()));
    const std::string question = "The file \"" + file +
                                 "\" has changed on disk since it was opened or last saved. Do you want to replace it?";
    f.prompts.answer(false);
    QTest::keyClick(f.window().windowHandle(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(f.prompts.shown("question").size(), 1u);
    EXPECT_EQ(f.prompts.shown("question")[0].text, question);
    EXPECT_EQ(f.dir.read("shared.xml"), other) << "No keeps the other program's save";

    f.prompts.clear();
    f.prompts.answer(true);
    QTest::keyClick(f.window().windowHandle(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(f.prompts.shown("question").size(), 1u);
    EXPECT_EQ(f.dir.read("shared.xml").find("Theirs"), std::string::npos) << "Yes replaces it";
    EXPECT_NE(f.dir.read("shared.xml").find("server"), std::string::npos);

    f.prompts.clear();
    QTest::keyClick(f.window().windowHandle(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(f.prompts.shown("question").empty()) << "orv's own last save asks nothing";
}

// A device with a line to another device and one to a map node.
struct Lines
{
    LNGroup* group;
    LNDevice* a;
    LNDevice* b;
    LNElement* node;
};

Lines drawLines(MainWindowFixture& f)
{
    Lines l;
    l.group = f.addGroup("Office");
    l.a = f.addDevice(l.group, "a", "10.0.0.1");
    l.b = f.addDevice(l.group, "b", "10.0.0.2");
    LNTreeInterface* facade = f.window().treeInterface();
    l.node = *facade->insertNode(0, 100, 100, facade->find(l.group));
    LNConnectorList& lines = f.window().mapPresenter()->connectors();
    lines.append(std::make_unique<LNConnector>(l.a, l.b));
    lines.append(std::make_unique<LNConnector>(l.a, l.node));
    lines.append(std::make_unique<LNConnector>(l.b, l.node));
    f.rebuild();
    return l;
}

int connectorsNaming(const std::string& file, int id)
{
    const std::string query = "count(//Connector[@devId1='" + std::to_string(id) + "' or @devId2='" +
                              std::to_string(id) + "'])";
    const CommandResult r = runCommand("xmllint --xpath " + shellQuote(query) + " " + shellQuote(file));
    EXPECT_EQ(r.status, 0) << r.output;
    return std::stoi(r.output);
}

TEST_F(WindowCommands, RemovingADeviceTakesItsLinesAndNoKeepsThem)
{
    f.make();
    Lines l = drawLines(f);
    const int id = l.a->id();
    const std::string file = f.dir.file("lines.xml");
    f.prompts.choose(file);
    ASSERT_TRUE(f.trigger("miFileSaveAs"));
    ASSERT_EQ(connectorsNaming(file, id), 2);

    f.selectNode(id);
    f.prompts.answer(false);
    ASSERT_TRUE(f.trigger("miDeviceRemove"));
    ASSERT_TRUE(f.trigger("miFileSave"));
    EXPECT_EQ(connectorsNaming(file, id), 2);
    EXPECT_EQ(f.window().mapPresenter()->connectors().size(), 3u);

    f.prompts.answer(true);
    ASSERT_TRUE(f.trigger("miDeviceRemove"));
    ASSERT_TRUE(f.trigger("miFileSave"));
    EXPECT_EQ(connectorsNaming(file, id), 0);
    EXPECT_EQ(connectorsNaming(file, l.b->id()), 1);
    EXPECT_EQ(f.window().treeInterface()->elementById(id), nullptr);
    // The tree selects the device's group afterwards.
    EXPECT_EQ(f.window().treePresenter()->selectedElementId(), l.group->id());
}

TEST_F(WindowCommands, RemovingAGroupTakesTheLinesBelowItButARootStays)
{
    f.make();
    Lines l = drawLines(f);
    f.addDevice(f.addGroup("Other"), "c");
    f.rebuild();
    const std::string file = f.dir.file("groups.xml");
    f.prompts.choose(file);
    ASSERT_TRUE(f.trigger("miFileSaveAs"));
    const std::string saved = f.dir.read("groups.xml");

    // A root group stays, whatever the answer would be.
    f.selectNode(1);
    f.prompts.answer(true);
    f.trigger("miGroupRemove");
    ASSERT_TRUE(f.trigger("miFileSave"));
    EXPECT_EQ(f.dir.read("groups.xml"), saved);
    EXPECT_EQ(f.window().mapPresenter()->connectors().size(), 3u);

    const int a = l.a->id();
    const int b = l.b->id();
    ASSERT_EQ(connectorsNaming(file, a) + connectorsNaming(file, b), 4);
    f.selectNode(l.group->id());
    f.prompts.answer(true);
    ASSERT_TRUE(f.trigger("miGroupRemove"));
    EXPECT_TRUE(f.window().mapPresenter()->connectors().empty());
    EXPECT_EQ(f.window().treeInterface()->deviceCount(), 1);
    ASSERT_TRUE(f.trigger("miFileSave"));
    EXPECT_EQ(connectorsNaming(file, a) + connectorsNaming(file, b), 0);
}

TEST_F(WindowCommands, MenuStatesFollowTheSelection)
{
    f.make();
    LNGroup* parent = f.addGroup("Parent");
    f.addGroup("Child", parent);
    LNDevice* device = f.addDevice(f.addGroup("Office"), "server");
    LNMonitor* paused = f.addMonitor(device, "paused");
    LNMonitor* checking = f.addMonitor(device, "checking");
    setRunState(paused, RunPaused);
    setRunState(checking, RunChecking);
    f.rebuild();
    struct Case
    {
        const char* name;
        std::function<void()> select;
        std::vector<std::string> enabled;
        std::vector<std::string> disabled;
    };
    const Case cases[] = {
        // A group's list holds the monitors below it: the Monitor menu opens
        // for Check all, but a monitor is only added to a device.
        {"network root", [&] { f.selectNode(1); }, {"miNetwork", "miGroupAdd", "tiTreeGroupAdd", "miMonitor"},
         {"miGroupRemove", "miGroupProp", "miDeviceAdd", "miDeviceRemove", "miDeviceProp", "miMonitorAdd"}},
        {"colour root", [&] { f.selectNode(3); }, {"miMonitor"}, {"miNetwork", "miMonitorAdd"}},
        {"group with sub-groups", [&] { f.selectNode(parent->id()); }, {"miGroupRemove", "miGroupAdd"},
         {"miDeviceAdd", "pmiDeviceAdd", "tiTreeDeviceAdd"}},
        {"device", [&] { f.selectNode(device->id()); }, {"miMonitorAdd", "pmiMonitorAdd", "miDeviceRemove"},
         {"miMonitorProp", "miMonitorRemove", "miMonitorCheck", "miMonitorPause", "miMonitorStop"}},
        {"paused row", [&] { f.selectNode(device->id()); f.selectRows({0}); },
         {"miMonitorCheck", "miMonitorStop", "pmiMonitorCheck", "miMonitorProp"},
         {"miMonitorPause", "pmiMonitorPause"}},
        {"row being checked", [&] { f.selectNode(device->id()); f.selectRows({1}); }, {"miMonitorRemove"},
         {"miMonitorCheck", "miMonitorPause", "miMonitorStop"}},
        {"both rows", [&] { f.selectNode(device->id()); f.selectRows({0, 1}); }, {"miMonitorCheck", "miMonitorStop"},
         {"miMonitorPause", "miMonitorProp"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.select();
        for (const std::string& name : c.enabled) {
            QAction* item = f.action(name);
            ASSERT_NE(item, nullptr) << name;
            EXPECT_TRUE(item->isEnabled() && item->isVisible()) << name << " should be enabled";
        }
        for (const std::string& name : c.disabled) {
            QAction* item = f.action(name);
            ASSERT_NE(item, nullptr) << name;
            const bool menu = item->menu() != nullptr;
            EXPECT_FALSE(item->isEnabled() && item->isVisible() && !menu) << name << " should be disabled";
            if (menu) {
                EXPECT_FALSE(item->isEnabled()) << name;
            }
        }
    }
}

// The commands on the selected monitor follow its run state as the engine
// reports each change, not only when the selection changes: the menu, the
// pop-up and the panel's buttons alike.
TEST_F(WindowCommands, CommandsFollowTheSelectedMonitorsRunStateChanges)
{
    GreetingServer server;
    ASSERT_TRUE(server.listening());
    f.make();
    LNDevice* device = f.addDevice(f.addGroup("Lab"), "loop");
    LNMonitor* monitor = f.addMonitor(device, "tcp", server.port());
    // One check per start or resume: no scheduled check comes in between.
    monitor->setInterval(3600);
    f.rebuild();
    f.selectNode(device->id());
    f.selectRows({0});
    MonitorListModel* list = f.window().treePresenter()->listModel();
    // The window has handled the report that shows the row so; the views'
    // repaint it queued follows.
    const auto reported = [&](int state, const char* counts) {
        const bool seen = processUntil([&] {
            return list->size() == 1 && list->at(0).runState == state && list->at(0).cells[10] == counts;
        });
        QApplication::sendPostedEvents();
        return seen;
    };
    const auto button = [&](const char* name) { return f.window().findChild<QToolButton*>(name); };
    const auto expectCommands = [&](bool check, bool pause, bool stop) {
        const struct
        {
            const char* menu;
            const char* popup;
            const char* panel;
            bool on;
        } commands[] = {{"miMonitorCheck", "pmiMonitorCheck", "imgMCRun", check},
                        {"miMonitorPause", "pmiMonitorPause", "imgMCPause", pause},
                        {"miMonitorStop", "pmiMonitorStop", "imgMCStop", stop}};
        for (const auto& c : commands) {
            EXPECT_EQ(f.action(c.menu)->isEnabled(), c.on) << c.menu;
            EXPECT_EQ(f.action(c.popup)->isEnabled(), c.on) << c.popup;
            ASSERT_NE(button(c.panel), nullptr) << c.panel;
            EXPECT_TRUE(button(c.panel)->isVisible()) << c.panel;
            EXPECT_EQ(button(c.panel)->isEnabled(), c.on) << c.panel;
        }
    };

    {
        SCOPED_TRACE("stopped");
        expectCommands(true, false, false);
    }
    const auto resumeFromPanel = [&] {
        QToolButton* run = button("imgMCRun");
        const bool enabled = run->isEnabled();
        run->click();
        return enabled;
    };
    const struct
    {
        const char* name;
        std::function<bool()> command;  // false: the command was disabled
        int state;
        const char* counts;  // green/red/black: which check the report follows
        bool check;
        bool pause;
        bool stop;
    } steps[] = {
        {"started from the menu, first result in", [&] { return f.trigger("miMonitorCheck"); }, RunScheduled,
         "1/0/0", true, true, true},
        {"paused from the menu", [&] { return f.trigger("miMonitorPause"); }, RunPaused, "1/0/0", true, false, true},
        {"resumed from the panel, checked again", resumeFromPanel, RunScheduled, "2/0/0", true, true, true},
        {"stopped from the pop-up", [&] { return f.trigger("pmiMonitorStop"); }, RunStopped, "2/0/0", true, false,
         false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(step.command());
        ASSERT_TRUE(reported(step.state, step.counts));
        expectCommands(step.check, step.pause, step.stop);
    }
}

// Commands that work on the selected rows are disabled while none is
// selected: after the selection is cleared, and after the list is filled
// anew (which clears it without a word).
TEST_F(WindowCommands, WithNoRowSelectedTheRowCommandsAreDisabled)
{
    f.make();
    LNGroup* group = f.addGroup("Office");
    LNDevice* device = f.addDevice(group, "server");
    LNMonitor* monitor = f.addMonitor(device, "web");
    setRunState(monitor, RunScheduled);
    f.rebuild();
    const char* const rowCommands[] = {"miMonitorActionsEnable",  "pmiMonitorActionsEnable",
                                       "miMonitorActionsDisable", "pmiMonitorActionsDisable", "miMonitorAddAction",
                                       "pmiMonitorAddAction",     "miMonitorCheck",           "miMonitorPause",
                                       "miMonitorStop",           "miMonitorRemove",          "miMonitorProp"};
    const struct
    {
        const char* name;
        std::function<void()> unselect;
    } ways[] = {
        {"selection cleared", [&] { f.selectRows({}); }},
        {"list filled anew", [&] { f.selectNode(group->id()); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        f.selectNode(device->id());
        f.selectRows({0});
        for (const char* name : rowCommands)
            EXPECT_TRUE(f.action(name)->isEnabled()) << name;
        way.unselect();
        ASSERT_TRUE(f.window().findChild<QTreeView*>("lstMonitors")->selectionModel()->selectedRows().isEmpty());
        for (const char* name : rowCommands)
            EXPECT_FALSE(f.action(name)->isEnabled()) << name;
        // Check all works on every row of the list, selected or not.
        EXPECT_TRUE(f.action("miMonitorCheckAll")->isEnabled());
        for (const char* name : {"imgMCRun", "imgMCPause", "imgMCStop", "imgMCRemove"})
            EXPECT_FALSE(f.window().findChild<QToolButton*>(name)->isEnabled()) << name;
    }
}

TEST_F(WindowCommands, MapInAGroupOfDevicesOffersDevicesNotGroups)
{
    f.make();
    LNDevice* device = f.addDevice(f.addGroup("Office"), "server");
    f.rebuild();
    f.selectNode(device->id());
    ASSERT_TRUE(f.trigger("miViewMap"));
    LNMapPresenter* map = f.window().mapPresenter();
    EXPECT_EQ(map->selectedId(), device->id());
    EXPECT_EQ(f.window().findChild<QLabel*>("lblPath")->text(), "\\ Office");
    EXPECT_TRUE(f.action("tmiPathBack")->isEnabled());
    map->redraw(true);
    f.window().updateMapMenus();
    EXPECT_TRUE(f.action("pmiMapDeviceAdd")->isVisible());
    EXPECT_FALSE(f.action("pmiMapGroupAdd")->isVisible());
    EXPECT_FALSE(f.action("tiGroupM")->isEnabled());
    for (const char* button : {"tiWorkstationM", "tiServerM", "tiRemoteHostM", "tiFaxM"})
        EXPECT_TRUE(f.action(button)->isEnabled()) << button;
    EXPECT_FALSE(f.action("miMonitor")->isVisible());
}

TEST_F(WindowCommands, RemovingRowsAndDecliningKeepSelection)
{
    f.make();
    LNDevice* device = f.addDevice(f.addGroup("Office"), "server");
    for (const char* name : {"a", "b", "c", "d"})
        f.addMonitor(device, name);
    f.rebuild();
    f.selectNode(device->id());
    auto* list = f.window().findChild<QTreeView*>("lstMonitors");
    const auto selected = [&] {
        std::vector<int> rows;
        for (const QModelIndex& i : list->selectionModel()->selectedRows())
            rows.push_back(i.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    f.selectRows({1, 2});
    f.prompts.answer(false);
    ASSERT_TRUE(f.trigger("miMonitorRemove"));
    EXPECT_EQ(f.rowCount(), 4);
    EXPECT_EQ(selected(), (std::vector<int>{1, 2}));

    f.prompts.answer(true);
    ASSERT_TRUE(f.trigger("miMonitorRemove"));
    EXPECT_EQ(f.rowCount(), 2);
    EXPECT_TRUE(selected().empty());

    f.selectRows({1});
    f.prompts.answer(true);
    ASSERT_TRUE(f.trigger("miMonitorRemove"));
    ASSERT_EQ(f.rowCount(), 1);
    EXPECT_EQ(selected(), (std::vector<int>{0}));  // the new last row
    EXPECT_EQ(f.window().treeInterface()->monitorCount(), 1);
    // Each question names what it deletes.
    EXPECT_EQ(f.prompts.shown("question").front().text,
              "Do you really want to delete the selected monitors?\n\n\"b\"\n\"c\"");
    EXPECT_EQ(f.prompts.shown("question").back().text, "Do you really want to delete the selected monitor?\n\n\"d\"");
}

// The dialog no longer pauses its monitor: it goes on being checked, and
// what was applied is checked anew (a stopped monitor stays stopped).
TEST_F(WindowCommands, PropertiesKeepTheMonitorCheckedAndRefreshWhatWasApplied)
{
    f.make();
    LNDevice* device = f.addDevice(f.addGroup("Office"), "server");
    LNMonitor* monitor = f.addMonitor(device, "web");
    f.rebuild();
    recordEngine();
    struct Case
    {
        const char* name;
        int state;
        int color;
        LNElementDialogs::MonitorEdit edit;
        bool opened;
        const char* requests;
    };
    const Case cases[] = {
        {"applied while scheduled", RunScheduled, ColorGreen, {true, true}, true, "refresh;"},
        {"cancelled while scheduled", RunScheduled, ColorRed, {false, false}, true, ""},
        {"applied, then cancelled", RunScheduled, ColorGreen, {false, true}, true, "refresh;"},
        {"applied while paused", RunPaused, ColorGray, {true, true}, true, "refresh;"},
        {"applied while stopped", RunStopped, ColorGray, {true, true}, true, ""},
        {"being checked", RunChecking, ColorGreen, {true, true}, false, ""},
        {"scheduled without a result yet", RunScheduled, ColorGray, {true, false}, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setRunState(monitor, c.state, c.color);
        f.selectNode(device->id());
        f.selectRows({0});
        engine.clearRequests();
        f.dialogs.answerMonitorEdit(c.edit);
        const std::size_t asked = f.dialogs.asked().size();
        f.window().findChild<QAction*>("miMonitorProp")->trigger();
        EXPECT_EQ(f.dialogs.asked().size(), asked + (c.opened ? 1 : 0));
        if (!c.opened)
            f.dialogs.editMonitor(nullptr, {});  // drop the unused answer
        EXPECT_EQ(engineRequests(), c.requests);
    }
}

// Counts the engine's messages about one monitor as the window receives
// them: the ends of its checks, and its resumptions.
class MonitorMessageWatch final : public QObject
{
public:
    explicit MonitorMessageWatch(int monitorId) : monitorId_(monitorId) {}
    int checksEnded() const { return checksEnded_; }
    int resumed() const { return resumed_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (auto* message = dynamic_cast<EngineMessageEvent*>(event))
            see(message->message());
        if (event->type() == EngineMessageBatchEvent::eventType())
            for (const LEMessage& m : static_cast<EngineMessageBatchEvent*>(event)->batch().slice())
                see(m);
        return false;
    }

private:
    void see(const LEMessage& m)
    {
        if (m.monitorId != monitorId_)
            return;
        const std::string text = m.text;
        if (text == "HNDL: update state..")
            ++checksEnded_;
        else if (m.message == LEMessageSink::WM_MONITOR_RESULT && text == "pause" && m.runState == RunScheduled)
            ++resumed_;
    }

    const int monitorId_;
    int checksEnded_ = 0;
    int resumed_ = 0;
};

// With 5 TCP monitors green, OK in the properties of one of them took it out
// of the green counter for good: the engine's refresh keeps its colour, so
// its next check is no change of colour and nothing counted it back. The
// status bar said 4, then 3, while "Green monitors" listed all five.
TEST_F(WindowCommands, PropertiesOkKeepsTheCountersTrue)
{
    ScriptedPeer service({ScriptedPeer::expect("\r\n"), ScriptedPeer::send("+OK\r\n")});
    f.make();
    LNDevice* device = f.addDevice(f.addGroup("Office"), "server");
    std::vector<LNMonitor*> monitors;
    for (int i = 0; i < 5; ++i) {
        monitors.push_back(f.addMonitor(device, "web" + std::to_string(i), service.port()));
        monitors.back()->setInterval(3600);  // one check each, and the refresh's
    }
    f.rebuild();
    f.window().treeInterface()->startPendingMonitors(true);
    ASSERT_TRUE(processUntil([&] { return f.window().monitorsGreen() == 5; }));

    LNMonitor* edited = monitors.front();
    MonitorMessageWatch watch(edited->id());
    f.window().installEventFilter(&watch);
    QLabel* counts = f.window().findChild<QLabel*>("lblMonitorsCount");
    const NetTreeModel::Node* greenRoot = f.window().treePresenter()->treeModel()->topLevel()[1].get();
    struct Case
    {
        const char* name;
        LNElementDialogs::MonitorEdit edit;
    };
    const Case cases[] = {
        {"first OK", {true, true}},
        {"second OK", {true, true}},
        {"Cancel", {false, false}},
        {"third OK", {true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.selectNode(device->id());
        const int row = f.window().treePresenter()->findListItem(edited->id());
        ASSERT_GE(row, 0);
        f.selectRows({row});
        const int ended = watch.checksEnded();
        const int resumed = watch.resumed();
        f.dialogs.answerMonitorEdit(c.edit);
        ASSERT_TRUE(f.trigger("miMonitorProp"));
        // Applied: the engine checks the monitor again; cancelled: it was
        // never paused, so nothing resumes and it stays as it was.
        if (c.edit.applied) {
            ASSERT_TRUE(processUntil([&] { return watch.checksEnded() > ended; }));
        }
        QCoreApplication::sendPostedEvents();  // the repaint queued behind the messages
        if (!c.edit.applied) {
            EXPECT_EQ(watch.resumed(), resumed);
        }

        EXPECT_EQ(edited->color(), ColorGreen);
        EXPECT_EQ(counts->text(), "5/5/0");
        EXPECT_EQ(f.window().monitorsGreen(), 5);
        // The green root's caption and its list agree with the status bar.
        EXPECT_TRUE(greenRoot->caption.endsWith(" (5)")) << greenRoot->caption.toStdString();
        f.selectNode(2);
        EXPECT_EQ(f.rowCount(), 5);
    }
    f.window().removeEventFilter(&watch);
}

// "all" in the status bar is every monitor of the project, whatever brought
// it and whatever its colour: one the dialog adds unchecked, the wizard's
// stopped ones (the figure missed them until they were checked), and one
// whose check ends black.
TEST_F(WindowCommands, AllInTheStatusBarIsEveryMonitorOfTheProject)
{
    f.make();
    LNDevice* device = f.addDevice(f.addGroup("Office"), "server");
    f.rebuild();
    f.window().show();
    QLabel* counts = f.window().findChild<QLabel*>("lblMonitorsCount");
    ASSERT_NE(counts, nullptr);
    EXPECT_TRUE(counts->isVisible());

    f.selectNode(device->id());
    f.dialogs.acceptMonitor("by the dialog", false);
    ASSERT_TRUE(f.trigger("miMonitorAdd"));
    EXPECT_EQ(counts->text(), "1/0/0");

    f.dialogs.answerWizard(true, [device](LNTreeInterface* tree) {
        for (const char* name : {"found 1", "found 2"}) {
            auto found = std::make_unique<LNMonitor>(0, device, name, MonitorTcp, 60);
            found->setParam("serverPort", "80");
            tree->insertMonitor(std::move(found), tree->find(device), false);
        }
    });
    ASSERT_TRUE(f.trigger("miToolsScanWizard"));
    EXPECT_EQ(counts->text(), "3/0/0");

    // A URL the check cannot send ends black before any connection.
    LNTreeInterface* tree = f.window().treeInterface();
    auto black = std::make_unique<LNMonitor>(0, device, "black", MonitorHttp, 3600);
    black->setParam("request", "ftp://server/");
    tree->insertMonitor(std::move(black), tree->find(device), true);
    tree->startPendingMonitors(false);
    ASSERT_TRUE(processUntil([&] { return f.window().monitorsBlack() == 1; }));
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(processUntil([&] { return counts->text() == "4/0/0"; })) << counts->text().toStdString();
}

TEST_F(WindowCommands, CaptionModesFindAndSort)
{
    f.make();
    LNGroup* office = f.addGroup("office");
    f.addDevice(office, "Zeta", "10.0.0.3");
    f.addDevice(office, "alpha", "10.0.0.1");
    f.addGroup("Branch");
    f.rebuild();
    ASSERT_TRUE(f.trigger("tiModeIPName"));
    EXPECT_EQ(f.nodeCaptions()[2], "10.0.0.3 (Zeta)");
    EXPECT_TRUE(f.action("tiModeIPName")->isChecked());
    EXPECT_FALSE(f.action("tiModeNameIP")->isChecked());
    ASSERT_TRUE(f.trigger("tiModeName"));

    const auto firstFive = [&] {
        const std::vector<std::string> all = f.nodeCaptions();
        return std::vector<std::string>(all.begin(), all.begin() + 5);
    };
    ASSERT_TRUE(f.trigger("tiTreeSortAsc"));  // Z to A
    EXPECT_EQ(firstFive(), (std::vector<std::string>{"My Network", "office", "Zeta", "alpha", "Branch"}));
    ASSERT_TRUE(f.trigger("tiTreeSortDesc"));  // A to Z
    EXPECT_EQ(firstFive(), (std::vector<std::string>{"My Network", "Branch", "office", "alpha", "Zeta"}));
    // The id-to-node map follows the new order.
    LNDevice* z = f.window().treeInterface()->findDeviceByIp("10.0.0.3");
    EXPECT_EQ(f.window().treePresenter()->nodeIndexOf(z->id()), 4);

    f.dialogs.answerFind("ZET");
    ASSERT_TRUE(f.trigger("tiTreeFind"));
    EXPECT_EQ(f.window().treePresenter()->selectedElementId(), z->id());
    f.dialogs.answerFind("nowhere");
    ASSERT_TRUE(f.trigger("tiTreeFind"));
    ASSERT_EQ(f.prompts.shown("message").size(), 1u);
    EXPECT_EQ(f.prompts.shown("message").front().text, "Nothing was found.");
    ASSERT_TRUE(f.trigger("tiTreeFind"));  // cancelled: nothing said
    EXPECT_EQ(f.prompts.shown("message").size(), 1u);
}

} // namespace

namespace {

// Offscreen no browser opens: "Visit the web site" said nothing to the user.
TEST_F(WindowCommands, VisitingTheWebSiteWithoutABrowserSaysSoWithTheAddress)
{
    f.make();
    ASSERT_TRUE(f.trigger("miHelpVisit"));
    const auto shown = f.prompts.shown("message");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find(OrvStrings::kHomePage), std::string::npos) << shown[0].text;
    EXPECT_NE(shown[0].text.find("No web browser"), std::string::npos) << shown[0].text;
}

} // namespace

namespace {

// The window's commands had no keys: the desktop's standard ones now, shown
// in their menus, and F1 opens the help as Help > Contents does.
TEST_F(WindowCommands, CommandsHaveTheDesktopsStandardKeysAndF1OpensHelp)
{
    f.make();
    struct Case
    {
        const char* item;
        QKeySequence::StandardKey key;
        QKeySequence usual;
    };
    const Case cases[] = {
        {"miFileNew", QKeySequence::New, QKeySequence(Qt::CTRL | Qt::Key_N)},
        {"miFileOpen", QKeySequence::Open, QKeySequence(Qt::CTRL | Qt::Key_O)},
        {"miFileSave", QKeySequence::Save, QKeySequence(Qt::CTRL | Qt::Key_S)},
        {"miFileExit", QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {"miMonitorRemove", QKeySequence::Delete, QKeySequence(Qt::Key_Delete)},
        {"miMonitorCheck", QKeySequence::Refresh, QKeySequence(Qt::Key_F5)},
        {"miHelpContents", QKeySequence::HelpContents, QKeySequence(Qt::Key_F1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const QList<QKeySequence> bound = QKeySequence::keyBindings(c.key);
        const QKeySequence expected = bound.isEmpty() ? c.usual : bound.first();
        QAction* item = f.window().findChild<QAction*>(c.item);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->shortcut(), expected);
    }

    std::vector<std::string> asked;
    f.language.setHelpOpener([&](const std::string& file, const std::string&) { asked.push_back(file); });
    f.window().show();
    f.window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window()));
    QTest::keyClick(f.window().windowHandle(), Qt::Key_F1);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("welcome.html"), std::string::npos) << asked[0];
}

} // namespace

namespace {

// A bound local socket at `path`; false when none can be made here.
bool makeSocketFile(const std::string& path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::copy(path.begin(), path.end(), address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

} // namespace

// Save as onto a FIFO (a socket, a device, a folder, a write-protected
// file) asked whether to replace the file that "exists already", and only
// after a Yes said that it could not be saved; Save onto the project's
// file, since made a FIFO, asked whether to replace a file changed on
// disk. What no save can replace is refused at once with its reason: no
// question, the file as it was, the project's name as it was.
TEST_F(WindowCommands, SaveOntoWhatNoSaveCanReplaceRefusesAtOnce)
{
    TFrmMainORV& window = f.make();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    f.addDevice(f.addGroup("Office"), "server");
    f.rebuild();
    const std::string own = f.dir.file("own.xml");
    f.prompts.choose(own);
    ASSERT_TRUE(chooseMenuBarEntry(&window, "File", "Save as..."));
    ASSERT_TRUE(f.prompts.shown().size() == 1u && f.prompts.shown("message").empty());
    const QString caption = window.windowTitle();

    struct Case
    {
        const char* name;
        std::string file;
        std::function<bool(const std::string&)> make;
        std::string reason;
        const char* entry;
    };
    const auto fifo = [](const std::string& path) { return ::mkfifo(path.c_str(), 0644) == 0; };
    const Case cases[] = {
        {"a FIFO", f.dir.file("pipe.xml"), fifo, "the file is a FIFO (named pipe), not a regular file", "Save as..."},
        {"a socket", f.dir.file("sock.xml"), makeSocketFile, "the file is a socket, not a regular file", "Save as..."},
        {"a folder", f.dir.file("folder.xml"),
         [](const std::string& path) { return ::mkdir(path.c_str(), 0755) == 0; },
         "the file is a folder, not a regular file", "Save as..."},
        {"a link to a device", f.dir.file("null.xml"),
         [](const std::string& path) { return ::symlink("/dev/null", path.c_str()) == 0; },
         "the file it links to, /dev/null, is a character device, not a regular file", "Save as..."},
        {"a write-protected file", f.dir.file("locked.xml"),
         [&](const std::string& path) {
             f.dir.write("locked.xml", "theirs");
             return ::chmod(path.c_str(), 0444) == 0;
         },
         "the file is write-protected", "Save as..."},
        {"the project's own file, since made a FIFO", own,
         [&](const std::string& path) { return ::unlink(path.c_str()) == 0 && fifo(path); },
         "the file is a FIFO (named pipe), not a regular file", "Save"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.make(c.file)) << std::strerror(errno);
        struct stat was {};
        ASSERT_EQ(::lstat(c.file.c_str(), &was), 0);
        f.prompts.clear();
        if (std::string(c.entry) != "Save")
            f.prompts.choose(c.file);
        ASSERT_TRUE(chooseMenuBarEntry(&window, "File", c.entry));
        QApplication::processEvents();
        EXPECT_TRUE(f.prompts.shown("question").empty()) << f.prompts.shown("question").front().text;
        const std::vector<ScriptedPrompts::Shown> told = f.prompts.shown("message");
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].text, "Error. The project could not be saved to \"" + c.file + "\": " + c.reason + ".");
        struct stat is {};
        ASSERT_EQ(::lstat(c.file.c_str(), &is), 0);
        EXPECT_TRUE(is.st_ino == was.st_ino && is.st_mode == was.st_mode) << "the file is as it was";
        EXPECT_EQ(window.windowTitle(), caption) << "the project keeps its name";
    }
    EXPECT_EQ(f.dir.read("locked.xml"), "theirs");
}

// A project file every user may read that holds passwords was said in the
// maintain log alone; a desktop window says it in its status bar too, at
// each open and at the first save that finds it so.
TEST_F(WindowCommands, AProjectEveryUserMayReadWithPasswordsIsSaidInTheStatusBarOnce)
{
    TFrmMainORV& window = f.make();
    window.resize(1600, 700);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    f.addDevice(f.addGroup("Office"), "server")->setPassword("secret");
    f.rebuild();
    const std::string file = f.dir.file("open.xml");
    auto* status = window.findChild<ElidedLabel*>("lblStatus");
    ASSERT_NE(status, nullptr);
    const std::string notice = "Every user may read " + file + ", and it holds passwords.";
    const auto shown = [&] { return status->isVisible() ? status->shownText().toStdString() : "(hidden)"; };
    struct Step
    {
        const char* name;
        std::function<void()> act;
        std::string shown;
    };
    const Step steps[] = {
        {"saved as anew: others may not read it",
         [&] {
             f.prompts.choose(file);
             ASSERT_TRUE(chooseMenuBarEntry(&window, "File", "Save as..."));
         },
         ""},
        {"made every user's, saved",
         [&] {
             ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
             ASSERT_TRUE(chooseMenuBarEntry(&window, "File", "Save"));
         },
         notice},
        {"the status bar cleared by another view", [&] { ASSERT_TRUE(chooseMenuBarEntry(&window, "View", "Tree and list")); },
         ""},
        {"saved again: said once", [&] { ASSERT_TRUE(chooseMenuBarEntry(&window, "File", "Save")); }, ""},
        {"opened: said at each open",
         [&] {
             f.prompts.choose(file);
             ASSERT_TRUE(chooseMenuBarEntry(&window, "File", "Open..."));
         },
         notice},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        QApplication::processEvents();
        EXPECT_EQ(shown(), step.shown);
    }
    EXPECT_TRUE(f.prompts.shown("message").empty()) << f.prompts.shown("message").front().text;
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u) << "the mode stays as it was set";
}

// At an ordinary window width the notice that every user may read a
// project file with passwords had half the status bar (the other half
// kept for the map's path, empty in the tree view) and a long path was
// cut in the middle of the sentence, its comma with it. The notice has
// the room the figures leave: a path that fits shows whole; one that does
// not is cut in its own middle, the words around it whole, and the whole
// text is the label's tooltip.
TEST_F(WindowCommands, TheEveryUserMayReadNoticeCutsThePathNotItsWords)
{
    TFrmMainORV& window = f.make();
    window.resize(800, 600);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    f.addDevice(f.addGroup("Office"), "server")->setPassword("secret");
    f.rebuild();
    auto* status = window.findChild<ElidedLabel*>("lblStatus");
    ASSERT_NE(status, nullptr);
    const std::string before = "Every user may read ";
    const std::string after = ", and it holds passwords.";
    // Folders of words that bring the path to `length` characters.
    int made = 0;
    const auto pathOf = [&](std::size_t length) {
        const std::string name = "/p.xml";
        std::string folder = f.dir.path() + "/" + std::to_string(++made);
        EXPECT_EQ(::mkdir(folder.c_str(), 0755), 0);
        while (folder.size() + name.size() + 1 < length) {
            // A folder name of at most 100 characters, and never one
            // character left for the next.
            const std::size_t left = length - folder.size() - name.size();
            std::size_t size = std::min<std::size_t>(left - 1, 100);
            if (left - 1 - size == 1)
                --size;
            const std::string words = "network-projects-";
            folder += "/";
            for (std::size_t i = 0; i < size; ++i)
                folder += words[i % words.size()];
            EXPECT_EQ(::mkdir(folder.c_str(), 0755), 0);
        }
        return folder + name;
    };
    // What a user reads resting the pointer on the status bar.
    const auto tip = [&] {
        QHelpEvent help(QEvent::ToolTip, status->rect().center(), status->mapToGlobal(status->rect().center()));
        QApplication::sendEvent(status, &help);
        QTextDocument text;
        text.setHtml(QToolTip::text());
        const std::string shown = QToolTip::isVisible() ? text.toPlainText().remove(QChar(0x200B)).toStdString() : "";
        QToolTip::hideText();
        return shown;
    };
    struct Case
    {
        const char* name;
        int width;
        std::size_t length;
        bool whole;
    };
    const Case cases[] = {
        {"800 pixels, a path of 40 characters", 800, 40, true},
        {"1000 pixels, a path of 60 characters", 1000, 60, true},
        {"800 pixels, a path of 300 characters", 800, 300, false},
        {"1000 pixels, a path of 300 characters", 1000, 300, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = pathOf(c.length);
        ASSERT_EQ(file.size(), c.length);
        f.prompts.choose(file);
        ASSERT_TRUE(chooseMenuBarEntry(&window, "File", "Save as..."));
        ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
        window.resize(c.width, 600);
        f.prompts.choose(file);
        ASSERT_TRUE(chooseMenuBarEntry(&window, "File", "Open..."));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
        ASSERT_TRUE(status->isVisible());
        const std::string whole = before + file + after;
        const std::string shown = status->shownText().toStdString();
        if (c.whole) {
            EXPECT_EQ(shown, whole);
            continue;
        }
        ASSERT_GT(shown.size(), before.size() + after.size()) << shown;
        EXPECT_EQ(shown.substr(0, before.size()), before) << shown;
        EXPECT_EQ(shown.substr(shown.size() - after.size()), after) << shown;
        const std::string path = shown.substr(before.size(), shown.size() - before.size() - after.size());
        const std::size_t dots = path.find("\xE2\x80\xA6");
        ASSERT_NE(dots, std::string::npos) << shown;
        EXPECT_EQ(file.substr(0, dots), path.substr(0, dots)) << "the path's start";
        const std::string end = path.substr(dots + 3);
        EXPECT_EQ(file.substr(file.size() - end.size()), end) << "the path's end";
        EXPECT_GE(end.size(), std::string("/p.xml").size()) << "the file's own name shows";
        EXPECT_EQ(tip(), whole);
    }
    EXPECT_TRUE(f.prompts.shown("message").empty()) << f.prompts.shown("message").front().text;
}

// A name, a file name or a value from outside that holds a right-to-left
// override, an isolate left open or right-to-left letters turns only
// itself around: in every box a route of the window opens and in its
// status bar, the program's words after it read in their own order, as
// the box and the label show them.
TEST_F(WindowCommands, TheWordsAfterANameInEveryBoxAndTheStatusBarReadInTheirOrder)
{
    TFrmMainORV& window = f.make();
    window.resize(1600, 700);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* status = window.findChild<ElidedLabel*>("lblStatus");
    ASSERT_NE(status, nullptr);
    const QChar rlo(0x202E), rli(0x2067);
    struct Name { const char* name; QString text; };
    const Name names[] = {
        {"an override", QString("BidiName abc") + rlo + "def ghi Zend"},
        {"right-to-left letters and an isolate left open",
         QString("BidiName ") + QChar(0x05D0) + QChar(0x05D1) + " " + rli + "iso Zend"},
    };
    // What the real box shows of `text` (its label), read in its own loop
    // and closed with Return as a user does.
    const auto boxShows = [&](const std::string& text) {
        QString shown;
        QFont font;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<WholeTextBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            poll.stop();
            if (auto* label = box->findChild<QLabel*>("qt_msgbox_label")) {
                shown = label->text();
                font = label->font();
            }
            QAbstractButton* ok = box->button(QMessageBox::Ok);
            if (ok)
                QTest::mouseClick(ok, Qt::LeftButton);
            else
                box->reject();
        });
        poll.start(5);
        UserPrompts::standard().showMessage(&window, UserPrompts::Icon::Warning, "Orvanta", text);
        return std::make_pair(shown, font);
    };
    for (const Name& n : names) {
        SCOPED_TRACE(n.name);
        const std::string name = n.text.toStdString();
        LNDevice* device = f.addDevice(f.addGroup("Office"), name);
        device->setPassword("secret");
        f.rebuild();
        const std::string folder = f.dir.file(name + " folder.xml");
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        const std::string file = f.dir.file(name + ".xml");
        struct Route
        {
            const char* name;
            std::function<void()> act;
            QString end;  // how the outside text ends in what is said
        };
        const Route routes[] = {
            {"a save refused",
             [&] {
                 f.prompts.choose(folder);
                 ASSERT_TRUE(chooseMenuBarEntry(&window, "File", "Save as..."));
             },
             "Zend folder.xml"},
            {"the question before replacing a file changed on disk",
             [&] {
                 f.prompts.choose(file);
                 ASSERT_TRUE(chooseMenuBarEntry(&window, "File", "Save as..."));
                 f.prompts.clear();
                 std::ofstream(file, std::ios::app) << "<!-- another program's -->";
                 ASSERT_TRUE(chooseMenuBarEntry(&window, "File", "Save"));
             },
             "Zend.xml"},
            {"a project that cannot be read",
             [&] {
                 f.prompts.choose(folder);
                 ASSERT_TRUE(chooseMenuBarEntry(&window, "File", "Open..."));
             },
             "Zend folder.xml"},
        };
        for (const Route& r : routes) {
            SCOPED_TRACE(r.name);
            f.prompts.clear();
            r.act();
            QApplication::processEvents();
            int said = 0;
            for (const ScriptedPrompts::Shown& s : f.prompts.shown()) {
                if (s.kind != "message" && s.kind != "question")
                    continue;
                if (s.text.find("BidiName") == std::string::npos)
                    continue;
                ++said;
                const auto [shown, font] = boxShows(s.text);
                ASSERT_TRUE(shown.contains("BidiName")) << "the box showed " << shown.toStdString();
                EXPECT_EQ(OutsideTexts::misorderedWords(shown, font, "BidiName", r.end), "");
            }
            EXPECT_EQ(said, 1) << ::testing::PrintToString(f.prompts.shown().size());
        }
        // The status bar: every user may read the project's file.
        f.prompts.clear();
        f.prompts.choose(file);
        std::filesystem::remove(file);
        ASSERT_TRUE(chooseMenuBarEntry(&window, "File", "Save as..."));
        ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
        ASSERT_TRUE(chooseMenuBarEntry(&window, "File", "Save"));
        QApplication::processEvents();
        ASSERT_TRUE(status->shownText().contains("BidiName")) << status->shownText().toStdString();
        EXPECT_EQ(OutsideTexts::misorderedWords(status->shownText(), status->font(), "BidiName", "Zend.xml"), "");
        ASSERT_TRUE(chooseMenuBarEntry(&window, "View", "Tree and list"));
    }
}

#include "TFrmMainORVCommands_test.moc"
