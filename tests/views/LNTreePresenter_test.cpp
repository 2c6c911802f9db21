/*
 * Tests the presenter that turns a facade's element tree into a tree model of groups and devices
 * and a list model of monitor rows, and that keeps colour counters from result messages. The
 * fixture builds the four roots, one group with two devices and a map node, and four monitors. It
 * then creates the presenter over two tree views, with Qt's model testers set to abort on any
 * inconsistent model signal. Most tests call rebuild first and then read the tree model, the
 * facade's node index or the list. A last test checks the list model's column selection on its
 * own.
 */
#include "views/LNTreePresenter.h"

#include "common/LCLanguage.h"
#include "common/LCOptions.h"
#include "model/LNDevice.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"
#include "model/LNTreeInterface.h"
#include "views/NetTreeModel.h"
#include "TempDir.h"
#include "qt/QtApplication.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QTreeView>

#include <memory>
#include <string>
#include <vector>

namespace {

using It = LNTreeInterface::iterator;

// Sets colour and run state through changeResult, which lets the tests give monitors a state
// without running a check.
void setResult(LNMonitor* m, int color, int runState)
{
    m->changeResult([&](LNMonitor::Result& r) {
        r.color = color;
        r.runState = runState;
    });
}

// A project: the four roots; below the network root the group "Office"
// with two devices and a map node; monitors of several colours and states.
struct Presenter : ::testing::Test
{
    // Members are built in declaration order, so dir exists before options reads its path and the
    // QApplication exists before the views.
    Presenter() : options(dir.path()), language(options), facade(nullptr, &options, &language)
    {
        facade.createRoots();
        auto* office = new LNGroup(0, "Office");
        // Id 1 is the network root. The group is made with id 0, and the tests later find it as 5,
        // the id after the four roots.
        const It officeAt = facade.insertGroup(std::unique_ptr<LNGroup>(office), facade.findById(1));
        serverDevice = new LNDevice(0, office, "server", "10.0.0.5");
        // The rebuild test expects device type 3 to show as image 8; the printer keeps its default
        // type and shows as image 5.
        serverDevice->setDevType(3);
        const It serverAt = facade.insertDevice(std::unique_ptr<LNDevice>(serverDevice), officeAt);
        printer = new LNDevice(0, office, "printer", "");
        const It printerAt = facade.insertDevice(std::unique_ptr<LNDevice>(printer), officeAt);
        // A map node under the group; the rebuild test expects no tree node for it.
        facade.insertNode(0, 100, 100, officeAt);

        // Insertion order is list order: showing the server lists web, mail, dns. Mail is red but
        // paused, so the red colour root leaves it out.
        green = add("web", serverAt, ColorGreen, RunScheduled);
        pausedRed = add("mail", serverAt, ColorRed, RunPaused);
        red = add("dns", serverAt, ColorRed, RunScheduled);
        printerRed = add("queue", printerAt, ColorRed, RunChecking);

        // The testers are attached right after the presenter is built, so every later change to
        // either model is checked.
        presenter = std::make_unique<LNTreePresenter>(&facade, &tree, &list, &language);
        treeTester = std::make_unique<QAbstractItemModelTester>(
            presenter->treeModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        listTester = std::make_unique<QAbstractItemModelTester>(
            presenter->listModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    // Inserts a TCP monitor under the device at the given position, and only then sets its result.
    LNMonitor* add(const std::string& name, It device, int color, int state)
    {
        auto* m = new LNMonitor(0, static_cast<LNDevice*>(*device), name, MonitorTcp, 90);
        facade.insertMonitor(std::unique_ptr<LNMonitor>(m), device, false);
        setResult(m, color, state);
        return m;
    }

    // Column 1 of each row holds the monitor name, so this gives the list order the tests compare.
    std::vector<std::string> listedNames() const
    {
        std::vector<std::string> names;
        const MonitorListModel* model = presenter->listModel();
        for (int row = 0; row < model->size(); ++row)
            names.push_back(model->at(row).cells[1].toStdString());
        return names;
    }

    std::vector<std::string> nodeCaptions() const
    {
        std::vector<std::string> captions;
        for (const NetTreeModel::Node* node : presenter->treeModel()->nodesInOrder())
            captions.push_back(node->caption.toStdString());
        return captions;
    }

    QApplication& app = testApplication();  // before the views
    TempDir dir;
    LCOptions options;
    LCLanguage language;
    LNTreeInterface facade;
    QTreeView tree;
    QTreeView list;
    LNDevice* serverDevice = nullptr;
    LNDevice* printer = nullptr;
    LNMonitor* green = nullptr;
    LNMonitor* pausedRed = nullptr;
    LNMonitor* red = nullptr;
    LNMonitor* printerRed = nullptr;
    // Declared after the views and before the testers. Members are destroyed in reverse order, so
    // the testers go before the presenter whose models they watch, and the presenter goes before
    // the views.
    std::unique_ptr<LNTreePresenter> presenter;
    std::unique_ptr<QAbstractItemModelTester> treeTester;
    std::unique_ptr<QAbstractItemModelTester> listTester;
};

TEST_F(Presenter, RebuildShowsGroupsAndDevicesInPreOrderAndNumbersTheNodes)
{
    presenter->rebuild();

    // Pre-order: each root comes before everything below it, so the group and its devices sit
    // between root 1 and root 2.
    const auto nodes = presenter->treeModel()->nodesInOrder();
    std::vector<int> ids;
    std::vector<int> images;
    for (const NetTreeModel::Node* n : nodes) {
        ids.push_back(n->elementId);
        images.push_back(n->image);
    }
    // Roots 1-4, the group (5) with its two devices; no monitor, no map node.
    const int office = 5;
    EXPECT_EQ(ids, (std::vector<int>{1, office, serverDevice->id(), printer->id(), 2, 3, 4}));
    // Roots show images 0 to 3 in id order and the group shows 4. Each device shows its device
    // type plus 5: 3 + 5 for the server, 0 + 5 for the printer.
    EXPECT_EQ(images, (std::vector<int>{0, 4, 3 + 5, 0 + 5, 1, 2, 3}));
    // Default caption: the name, then the address in parentheses.
    EXPECT_EQ(nodeCaptions()[2], "server (10.0.0.5)");
    const auto& index = facade.tree()->nodeIndex();
    // The node index maps each element id to its pre-order position: root 1 maps to 0, root 4 to
    // 6.
    for (int i = 0; i < static_cast<int>(ids.size()); ++i)
        EXPECT_EQ(index.at(ids[static_cast<std::size_t>(i)]), i);
}

// A name of megabytes was handed whole to the tree, which laid it out on
// every repaint. A node shows the first thousand characters and "…".
TEST_F(Presenter, ANodeShowsTheStartOfALongName)
{
    // Captions are cut, but the device must keep the whole name, as the last check shows.
    const std::string name(3'000'000, 'n');
    serverDevice->setName(name);
    static_cast<LNGroup*>(*facade.findById(5))->setName(name);
    presenter->rebuild();
    const std::string shown = std::string(1000, 'n') + "\xE2\x80\xA6";
    EXPECT_EQ(nodeCaptions()[1], shown);
    // The name is cut before the address is appended, so the address still shows in full.
    EXPECT_EQ(nodeCaptions()[2], shown + " (10.0.0.5)");
    EXPECT_EQ(serverDevice->name(), name);
}

TEST_F(Presenter, ShowMonitorsListsByKindOfNode)
{
    presenter->rebuild();
    struct Case
    {
        const char* name;
        int elementId;
        std::vector<std::string> listed;
    };
    // Colour roots 2 to 4 list by colour. Red leaves out the paused mail, and it includes queue
    // from the other device. A group or the network root lists every monitor below it, in tree
    // order.
    const Case cases[] = {
        {"red colour root: every red monitor not paused, anywhere", 3, {"dns", "queue"}},
        {"green colour root", 2, {"web"}},
        {"black colour root: none", 4, {}},
        {"a group: every monitor below it", 5, {"web", "mail", "dns", "queue"}},
        {"the network root: every monitor below it", 1, {"web", "mail", "dns", "queue"}},
        {"a device: its own monitors", serverDevice->id(), {"web", "mail", "dns"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each call replaces the list, since each case expects only its own names.
        presenter->showMonitorsOf(c.elementId);
        EXPECT_EQ(listedNames(), c.listed);
    }
}

TEST_F(Presenter, RowsCarryMonitorTextsAndFindRefreshAndRemoveWork)
{
    presenter->rebuild();
    presenter->showMonitorsOf(serverDevice->id());
    // The server lists web, mail, dns, so dns is row 2; a monitor that is not listed gives -1.
    const int row = presenter->findListItem(red->id());
    ASSERT_EQ(row, 2);
    EXPECT_EQ(presenter->findListItem(printerRed->id()), -1);

    // Three green results and one red: stability 75%.
    setResult(red, ColorGreen, RunScheduled);
    // Three statistics updates while green and one while red. The row shows them as 3/1/0 and the
    // stability as 3 of 4, which is 75%.
    for (int i = 0; i < 3; ++i)
        red->updateStatistics(platform::localNow(), 1000u * static_cast<unsigned>(i));
    setResult(red, ColorRed, RunScheduled);
    red->updateStatistics(platform::localNow(), 4000u);
    red->setStatusText("Can not connect to port");
    // Writes the monitor's current state into the given row; the checks below read the row, not
    // the monitor.
    presenter->fillListItem(row, red);

    const MonitorListModel::Row& r = presenter->listModel()->at(row);
    EXPECT_EQ(r.monitorId, red->id());
    EXPECT_EQ(r.color, ColorRed);
    // Cells 2 and 4 hold the device's name and address, 9 the stability, 10 the counts and 11 the
    // status text.
    EXPECT_EQ(r.cells[2].toStdString(), "server");
    EXPECT_EQ(r.cells[4].toStdString(), "10.0.0.5");
    EXPECT_EQ(r.cells[9].toStdString(), "75%");
    EXPECT_EQ(r.cells[10].toStdString(), "3/1/0");
    EXPECT_EQ(r.cells[11].toStdString(), "Can not connect to port");

    // Dropping row 0 removes web and moves the later rows up.
    presenter->removeListRow(0);
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"mail", "dns"}));
}

TEST_F(Presenter, StabilityRoundsHalfUpAndIsZeroWithoutResults)
{
    // With the third count 0, stability is the first count over the sum of the first two. 2 of 3
    // is 66.7% and rounds up to 67; 1 of 3 is 33.3% and rounds down to 33. With no results it is
    // 0%, not a division by zero.
    EXPECT_EQ(LNTreePresenter::stabilityText(3, 1, 0).toStdString(), "75%");
    EXPECT_EQ(LNTreePresenter::stabilityText(2, 1, 0).toStdString(), "67%");
    EXPECT_EQ(LNTreePresenter::stabilityText(1, 2, 0).toStdString(), "33%");
    EXPECT_EQ(LNTreePresenter::stabilityText(0, 0, 0).toStdString(), "0%");
}

TEST_F(Presenter, CaptionModesChangeDeviceCaptionsOnRefresh)
{
    presenter->rebuild();
    // Setting the mode only stores it; the nodes keep their captions until refreshCaptions.
    presenter->setCaptionMode(LNTreePresenter::CaptionIpName);
    EXPECT_EQ(nodeCaptions()[3], "printer ()");  // unchanged until the refresh
    presenter->refreshCaptions();
    EXPECT_EQ(nodeCaptions()[2], "10.0.0.5 (server)");
    // An empty address still fills its place in the pattern, which leaves a leading space.
    EXPECT_EQ(nodeCaptions()[3], " (printer)");
    presenter->setCaptionMode(LNTreePresenter::CaptionIp);
    presenter->refreshCaptions();
    EXPECT_EQ(nodeCaptions()[2], "10.0.0.5");
}

TEST_F(Presenter, AddAndRemoveNodesKeepTheIndexInStep)
{
    presenter->rebuild();
    auto* lab = new LNDevice(0, nullptr, "lab", "10.0.0.9");
    const It officeAt = facade.findById(5);
    lab->setParentGroup(static_cast<LNGroup*>(*officeAt));
    facade.insertDevice(std::unique_ptr<LNDevice>(lab), officeAt);
    // The group sits at position 1. The new node lands at position 4, after the group's two
    // devices, and becomes the selection.
    presenter->addElementNode(lab, presenter->nodeIndexOf(5));

    auto& index = facade.tree()->nodeIndex();
    EXPECT_EQ(index.at(lab->id()), 4);  // after the group's two devices
    EXPECT_EQ(index.at(2), 5);          // the colour roots moved down
    EXPECT_EQ(presenter->selectedElementId(), lab->id());

    // Removing the server's node drops its id from the index and moves the later nodes up, so lab
    // goes from 4 to 3.
    presenter->removeElementNode(presenter->nodeIndexOf(serverDevice->id()));
    EXPECT_EQ(index.count(serverDevice->id()), 0u);
    EXPECT_EQ(index.at(lab->id()), 3);
    // The parent is selected and its monitors listed.
    EXPECT_EQ(presenter->selectedElementId(), 5);
    EXPECT_EQ(listedNames().size(), 4u);
}

TEST_F(Presenter, RebuildEmptiesTheListWhoseMonitorsMayBeGone)
{
    presenter->rebuild();
    presenter->showMonitorsOf(1);
    ASSERT_EQ(presenter->listModel()->size(), 4);
    // The second rebuild leaves the list empty; the rows shown before it are not kept.
    presenter->rebuild();
    EXPECT_EQ(presenter->listModel()->size(), 0);
}

// The row follows the state each result message reports, as the counters
// do, even when the monitor has moved on since; its texts are the monitor's.
TEST_F(Presenter, AResultShowsTheReportedStateInTheRowAndTheCounters)
{
    presenter->rebuild();
    presenter->showMonitorsOf(serverDevice->id());
    const int row = presenter->findListItem(red->id());
    ASSERT_GE(row, 0);
    // Builds a result message for red. Its text is the colour word the monitor had before, and
    // both element id and monitor id name the monitor.
    const auto message = [&](const char* before, int state, int color) {
        LEMessage m;
        m.message = LEMessageSink::WM_MONITOR_RESULT;
        m.text = before;
        m.elementId = m.monitorId = red->id();
        m.runState = state;
        m.color = color;
        return m;
    };
    struct Step
    {
        const char* name;
        const char* before;
        int state;
        int color;
        int rowColor;     // the row's colour after the step
        bool logged;      // handed back for the monitor log
        std::vector<int> counts;  // green, red, black
    };
    // Each step's before word is the previous step's state, so the counters take the monitor out
    // of its old colour and into the new one. For example, step two moves it from green (1,0,0) to
    // black (0,0,1). Paused and stopped count nowhere. While paused, the row keeps black although
    // the message says gray.
    const Step steps[] = {
        {"first result, green", "gray", RunScheduled, ColorGreen, ColorGreen, true, {1, 0, 0}},
        {"turns black while checked", "green", RunChecking, ColorBlack, ColorBlack, false, {0, 0, 1}},
        {"paused: the colour stays under the pause", "black", RunPaused, ColorGray, ColorBlack, false, {0, 0, 0}},
        {"resumed, red", "pause", RunScheduled, ColorRed, ColorRed, true, {0, 1, 0}},
        {"stopped", "red", RunStopped, ColorGray, ColorGray, false, {0, 0, 0}},
    };
    // Meanwhile the monitor itself shows something else again.
    setResult(red, ColorGreen, RunChecking);
    red->setStatusText("Success.");
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const LNTreePresenter::ResultShown shown = presenter->showResult(message(s.before, s.state, s.color));
        const MonitorListModel::Row& r = presenter->listModel()->at(row);
        EXPECT_EQ(r.color, s.rowColor);
        EXPECT_EQ(r.runState, s.state);
        // At every step the text cell comes from the monitor, not from the message.
        EXPECT_EQ(r.cells[11].toStdString(), "Success.");
        // The monitor is handed back for logging only in steps one and four, the two that end
        // scheduled.
        EXPECT_EQ(shown.logged, s.logged ? red : nullptr);
        // Every step moves a counter, so countsChanged is true throughout.
        EXPECT_TRUE(shown.countsChanged);
        const LNTreePresenter::ColorCounts& c = presenter->counts();
        EXPECT_EQ((std::vector<int>{c.green, c.red, c.black}), s.counts);
    }
}

// A removal reports the removed monitor's previous colour and names its
// device's group, its device, or nothing at all (a monitor directly under a
// group, a device without a group): every form takes the monitor out of the
// counters.
TEST_F(Presenter, RemovalReportsCountDownWhateverElementTheyName)
{
    presenter->rebuild();
    struct Case
    {
        const char* name;
        int elementId;
    };
    // Only the element id varies. The monitor id stays green's, and the before word says which
    // counter the monitor leaves.
    const Case cases[] = {
        {"names the device's group", serverDevice->parentGroup()->id()},
        {"names the device", serverDevice->id()},
        {"names nothing", 0},
        {"names an element already gone", 999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from zero counts, so the first message counts the monitor red exactly
        // once.
        presenter->resetCounts();
        LEMessage m;
        m.message = LEMessageSink::WM_MONITOR_RESULT;
        m.elementId = m.monitorId = green->id();
        m.text = "gray";
        m.runState = RunScheduled;
        m.color = ColorRed;
        presenter->showResult(m);
        ASSERT_EQ(presenter->counts().red, 1);

        m.elementId = c.elementId;
        m.text = "red";
        m.runState = RunStopped;
        m.color = ColorGray;
        // A stop whose before word is red takes the monitor out of red, whichever element the
        // message names.
        EXPECT_TRUE(presenter->showResult(m).countsChanged);
        EXPECT_EQ(presenter->counts().red, 0);
    }
}

// Properties, OK on a TCP monitor: the engine pauses it, takes it out of the
// check ("pause" before: the pause already counted it out) keeping its
// colour, and adds it again; its next check keeps that colour, so no result
// says the colour again. The counters took it out at the pause and never in
// again: 5 green monitors counted 4, then 3.
TEST_F(Presenter, CountersFollowAMonitorRefreshedWithItsColour)
{
    presenter->rebuild();
    struct Step
    {
        const char* name;
        int message;
        const char* text;
        int state;
        int color;
        int green;  // counted green after the step
        bool namesDevice;  // a removal report naming the device
    };
    // Result and refresh messages are mixed. The green field is the count after each step, and
    // changed must be true exactly when that count moved: it becomes 1 at the first result, 0 at
    // the pause, 1 when the monitor is added back green, and 0 at the removal.
    const Step steps[] = {
        {"first result", LEMessageSink::WM_MONITOR_RESULT, "gray", RunScheduled, ColorGreen, 1, false},
        {"paused for the dialog", LEMessageSink::WM_MONITOR_RESULT, "green", RunPaused, ColorGray, 0, false},
        {"refresh: out of the engine", LEMessageSink::WM_MONITOR_REFRESH, "FCTR: refresh_handler..", RunStopped, ColorGray, 0, false},
        {"refresh: its result word", LEMessageSink::WM_MONITOR_RESULT, "pause", RunStopped, ColorGray, 0, false},
        {"added again with its colour", LEMessageSink::WM_MONITOR_REFRESH, "FCTR: add_handler..", RunChecking, ColorGreen, 1, false},
        {"its check begins", LEMessageSink::WM_MONITOR_REFRESH, "HNDL: probe_begin..", RunChecking, ColorGreen, 1, false},
        {"its check ends green again", LEMessageSink::WM_MONITOR_REFRESH, "HNDL: update state..", RunScheduled, ColorGreen, 1, false},
        {"a second OK: paused", LEMessageSink::WM_MONITOR_RESULT, "green", RunPaused, ColorGray, 0, false},
        {"resumed without changes", LEMessageSink::WM_MONITOR_RESULT, "pause", RunScheduled, ColorGreen, 1, false},
        {"removed", LEMessageSink::WM_MONITOR_RESULT, "green", RunStopped, ColorGray, 0, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        LEMessage m;
        m.message = s.message;
        m.text = s.text;
        m.monitorId = green->id();
        // Only the removal step names the device; every other step names the monitor itself.
        m.elementId = s.namesDevice ? serverDevice->id() : green->id();
        m.runState = s.state;
        m.color = s.color;
        const int before = presenter->counts().green;
        // Result messages go through showResult and refresh messages through refreshRow; both
        // report whether the counters changed.
        const bool changed = s.message == LEMessageSink::WM_MONITOR_RESULT ? presenter->showResult(m).countsChanged
                                                                           : presenter->refreshRow(m);
        EXPECT_EQ(presenter->counts().green, s.green);
        EXPECT_EQ(changed, before != s.green);
        // The monitor is only ever green, so no step may count it red or black.
        EXPECT_EQ(presenter->counts().red + presenter->counts().black, 0);
    }
}

TEST(MonitorListModelColumns, ShowOnlyChosenTagsAfterTheIconColumn)
{
    // Called for its QApplication, which must exist before the model and its tester.
    testApplication();
    MonitorListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    std::array<QString, MonitorListModel::kTagCount> captions;
    for (int t = 0; t < MonitorListModel::kTagCount; ++t)
        captions[static_cast<std::size_t>(t)] = QString("c%1").arg(t);
    MonitorListModel::Row row;
    row.monitorId = 9;
    // Cells from tag 1 up hold v followed by the tag number; cell 0 stays empty.
    for (int t = 1; t < MonitorListModel::kTagCount; ++t)
        row.cells[static_cast<std::size_t>(t)] = QString("v%1").arg(t);
    model.append(row);

    // Column 0 is the icon column. Tags 1 and 11 follow as columns 1 and 2, with their captions as
    // headers.
    model.setColumns({1, 11}, captions);
    ASSERT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString().toStdString(), "c11");
    EXPECT_EQ(model.data(model.index(0, 2)).toString().toStdString(), "v11");
    // The icon column gives no display data.
    EXPECT_FALSE(model.data(model.index(0, 0)).isValid());
    // Column 1 returns the row's monitor id under MonitorIdRole.
    EXPECT_EQ(model.data(model.index(0, 1), MonitorListModel::MonitorIdRole).toInt(), 9);
}

} // namespace
