/*
 * Tests LNTreeOperations, the command layer that adds, edits and removes groups, devices,
 * monitors, map nodes and lines through the facade, while keeping the tree presenter, the map
 * presenter and connection counts in step. The fixture loads the English texts, builds the network
 * root with Office (a, b, map node n) and Lab (c), and wires operations to scripted dialogs and
 * prompts. Each answer a test expects is queued before the call that uses it. FakeEngine records
 * the requests the operations send, so tests can check what reached the engine.
 */
#include "views/LNTreeOperations.h"

#include "FakeEngine.h"
#include "TempDir.h"
#include "common/LCLanguage.h"
#include "common/LCOptions.h"
#include "model/LNDevice.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"
#include "model/LNNode.h"
#include "model/LNTreeInterface.h"
#include "project/LNConnector.h"
#include "qt/QtApplication.h"
#include "qt/ScriptedDialogs.h"
#include "qt/ScriptedPrompts.h"
#include "views/LNMapPresenter.h"
#include "views/LNTreePresenter.h"
#include "views/NetTreeModel.h"

#include <gtest/gtest.h>

#include <QTreeView>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using It = LNTreeInterface::iterator;

// The network root with "Office" (devices a and b, map node n) and "Lab"
// (device c), the views, the map and the command layer over scripted
// dialogs and prompts.
struct TreeOperations : ::testing::Test
{
    // The facade is given the engine. The engine is declared, and so built, before the facade.
    TreeOperations() : options(dir.path()), language(options), facade(&engine, &options, &language)
    {
        // The English language file is copied into the temporary folder the options point at
        // before it is loaded, so prompt texts and captions come out in English.
        std::filesystem::create_directories(dir.file("languages"));
        std::filesystem::copy_file(std::string(ORV_SOURCE_DIR) + "/programfolder/languages/english.ini",
                                   dir.file("languages/english.ini"));
        language.loadLanguage("english");
        facade.createRoots();
        office = new LNGroup(0, "Office");
        const It officeAt = facade.insertGroup(std::unique_ptr<LNGroup>(office), facade.findById(1));
        a = new LNDevice(0, office, "a", "10.0.0.1");
        facade.insertDevice(std::unique_ptr<LNDevice>(a), officeAt);
        b = new LNDevice(0, office, "b", "10.0.0.2");
        facade.insertDevice(std::unique_ptr<LNDevice>(b), officeAt);
        // insertNode returns a tree iterator; the element behind it is the node.
        node = static_cast<LNNode*>(*facade.insertNode(0, 200, 40, officeAt));
        lab = new LNGroup(0, "Lab");
        facade.insertGroup(std::unique_ptr<LNGroup>(lab), facade.findById(1));
        c = new LNDevice(0, lab, "c", "10.0.0.3");
        facade.insertDevice(std::unique_ptr<LNDevice>(c), facade.find(lab));
        // rebuild fills the tree and list models from the facade as it stands now. Elements
        // inserted later are unknown to the view until the next rebuild.
        presenter = std::make_unique<LNTreePresenter>(&facade, &tree, &list, &language);
        presenter->rebuild();
        map = std::make_unique<LNMapPresenter>(&facade, &paintBox);
        // Operations act on the facade and on both presenters. The dialogs, prompts and language
        // must be set before any command runs.
        operations = std::make_unique<LNTreeOperations>(&facade, presenter.get(), map.get());
        operations->setDialogs(&dialogs);
        operations->setPrompts(&prompts);
        operations->setLanguage(&language);
    }

    void line(LNElement* from, LNElement* to)
    {
        // The map's connector list owns the new line.
        map->connectors().append(std::make_unique<LNConnector>(from, to));
        // Each end's connection count goes up by one, the bookkeeping that the removals below must
        // undo.
        for (LNElement* end : {from, to})
            static_cast<LNDevice*>(end)->setCnnCount(static_cast<LNDevice*>(end)->cnnCount() + 1);
    }
    // Each line as "<first name>-<second name>" in list order.
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        // An end without a name, such as the map node, shows as "b-" or "a-".
        for (const LNConnector* l : map->connectors())
            out.push_back(static_cast<LNDevice*>(l->first())->name() + "-" +
                          static_cast<LNDevice*>(l->second())->name());
        return out;
    }
    std::vector<std::string> captions() const
    {
        std::vector<std::string> out;
        // Captions in the tree model's node order, which is also the index that nodeIndexOf
        // returns.
        for (const NetTreeModel::Node* n : presenter->treeModel()->nodesInOrder())
            out.push_back(n->caption.toStdString());
        return out;
    }

    // The first member, so the application exists before the views and the widget below are
    // constructed.
    QApplication& app = testApplication();
    TempDir dir;
    LCOptions options;
    LCLanguage language;
    FakeEngine engine;
    LNTreeInterface facade;
    QTreeView tree;
    QTreeView list;
    QWidget paintBox;
    ScriptedDialogs dialogs;
    ScriptedPrompts prompts;
    std::unique_ptr<LNTreePresenter> presenter;
    std::unique_ptr<LNMapPresenter> map;
    std::unique_ptr<LNTreeOperations> operations;
    LNGroup* office = nullptr;
    LNGroup* lab = nullptr;
    LNDevice* a = nullptr;
    LNDevice* b = nullptr;
    LNDevice* c = nullptr;
    LNNode* node = nullptr;
};

TEST_F(TreeOperations, GroupsGoOnlyBelowGroupsOfGroupsAndCancelAddsNothing)
{
    struct Case
    {
        const char* name;
        LNElement* parent;
        bool scripted;
        bool inserted;
    };
    // Only the network root takes a new group. Office holds devices, id 2 is a colour root, and a
    // is a device.
    const Case cases[] = {
        {"network root, OK", facade.elementById(1), true, true},
        {"network root, Cancel", facade.elementById(1), false, false},
        {"a group of devices", office, true, false},
        {"a colour root", facade.elementById(2), true, false},
        {"a device", a, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Counting the questions before the call shows whether this call opened the dialog.
        const std::size_t asked = dialogs.asked().size();
        if (k.scripted)
            dialogs.acceptGroup(std::string("G ") + k.name);
        // Without a queued answer, the Cancel case leaves the dialog with nothing to accept, so
        // nothing is added.
        EXPECT_EQ(operations->addGroup(k.parent, 120, 80), k.inserted);
        // Refused parents never open the dialog.
        const bool opened = dialogs.asked().size() > asked;
        EXPECT_EQ(opened, k.parent == facade.elementById(1));
        // A queued answer the refused call never used is consumed here, so it cannot feed the next
        // case.
        if (k.scripted && !opened)
            dialogs.newGroup(&facade, nullptr);  // drop the unused answer
    }
    // Only the OK case added a group. It keeps the given x of 120, becomes the tree's selection
    // and appears among the captions.
    const It added = facade.findGroupByName("G network root, OK");
    ASSERT_NE(added, facade.tree()->end());
    EXPECT_EQ((*added)->xpos(), 120);
    EXPECT_EQ(presenter->selectedElementId(), (*added)->id());
    const std::vector<std::string> shown = captions();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "G network root, OK"), shown.end());
}

TEST_F(TreeOperations, DevicesFromTheTreeTakeTheFirstFreeCell)
{
    dialogs.acceptDevice("d", "10.0.0.4");
    // Index -1 with position (0, 0) asks for the first free cell, so the device must not remain at
    // (0, 0).
    ASSERT_TRUE(operations->addDevice(office, -1, 0, 0));
    LNDevice* d = facade.findDeviceByIp("10.0.0.4");
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->xpos() == 0 && d->ypos() == 0);
    dialogs.acceptDevice("e", "10.0.0.5");
    // An explicit index and position are kept as given.
    ASSERT_TRUE(operations->addDevice(office, 3, 333, 222));
    EXPECT_EQ(facade.findDeviceByIp("10.0.0.5")->xpos(), 333);
    // A colour root takes no device; the dialog does not open.
    const std::size_t asked = dialogs.asked().size();
    // Id 3 is a colour root, refused before any dialog opens.
    EXPECT_FALSE(operations->addDevice(facade.elementById(3), -1, 0, 0));
    EXPECT_EQ(dialogs.asked().size(), asked);
}

TEST_F(TreeOperations, RemovingADeviceAsksThenTakesItsLinesFirst)
{
    line(a, b);
    line(b, node);
    line(a, node);
    // A declined question leaves both the device and all three lines.
    prompts.answer(false);
    operations->removeDevice(a);
    EXPECT_EQ(lines(), (std::vector<std::string>{"a-b", "b-", "a-"}));
    EXPECT_EQ(facade.elementById(a->id()), a);

    prompts.answer(true);
    const int id = a->id();
    // Accepted, the removal drops a's two lines first. b's count falls from 2 to 1 for the
    // remaining line to the node, and the selection moves to the parent group.
    operations->removeDevice(a);
    EXPECT_EQ(facade.elementById(id), nullptr);
    EXPECT_EQ(lines(), (std::vector<std::string>{"b-"}));
    EXPECT_EQ(b->cnnCount(), 1);
    EXPECT_EQ(prompts.shown("question").back().text, "Delete the device with all its monitors?\n\n\"a\"");
    EXPECT_EQ(presenter->selectedElementId(), office->id());
}

TEST_F(TreeOperations, RefusedGroupRemovalsKeepEveryLine)
{
    // A group of monitors, one of them running, with a map node of its own.
    auto* watched = new LNGroup(0, "Watched");
    const It watchedAt = facade.insertGroup(std::unique_ptr<LNGroup>(watched), facade.findById(1));
    auto* m = new LNMonitor(0, nullptr, "busy", MonitorTcp, 60);
    facade.insertMonitor(std::unique_ptr<LNMonitor>(m), watchedAt, false);
    // A monitor in RunChecking state is what makes the group's removal refused.
    m->changeResult([](LNMonitor::Result& r) { r.runState = RunChecking; });
    auto* far = static_cast<LNNode*>(*facade.insertNode(0, 10, 10, watchedAt));
    presenter->rebuild();
    line(a, b);
    line(a, far);
    prompts.answer(true);
    // Roots are never removed, even with the question answered yes.
    operations->removeGroup(static_cast<LNGroup*>(facade.elementById(1)));  // a root
    prompts.answer(true);
    operations->removeGroup(watched);
    // Neither refused removal touched a line or a count.
    EXPECT_EQ(lines().size(), 2u);
    EXPECT_EQ(facade.elementById(watched->id()), watched);
    EXPECT_EQ(a->cnnCount(), 2);
    // Stopping the monitor leaves Watched removable, though this test does not remove it.
    m->changeResult([](LNMonitor::Result& r) { r.runState = RunStopped; });

    prompts.answer(true);
    const int officeId = office->id();
    // Removing Office takes a, b and the node, every line touching them (a-far included), and
    // brings far's count back to 0.
    operations->removeGroup(office);
    EXPECT_EQ(facade.elementById(officeId), nullptr);
    EXPECT_TRUE(lines().empty());
    EXPECT_EQ(far->cnnCount(), 0);
    EXPECT_EQ(prompts.shown("question").back().text,
              "Delete the group with all its groups, devices and monitors?\n\n\"Office\"");
}

TEST_F(TreeOperations, ANodeWithTwoLinesIsBridgedWhenRemoved)
{
    line(a, node);
    line(node, b);
    // Showing the node's group selects the node, which removeMapNode acts on.
    map->showGroupOf(node->id());
    ASSERT_TRUE(map->isNodeSelected());
    // No question is asked. The node's two lines become one line a-b, so a and b each keep a count
    // of 1, and the selection is cleared.
    operations->removeMapNode();
    EXPECT_TRUE(prompts.shown().empty());
    EXPECT_EQ(lines(), (std::vector<std::string>{"a-b"}));
    EXPECT_EQ(a->cnnCount(), 1);
    EXPECT_EQ(b->cnnCount(), 1);
    EXPECT_EQ(map->selectedElement(), nullptr);
}

TEST_F(TreeOperations, ANodeWithThreeLinesKeepsNone)
{
    line(a, node);
    line(node, b);
    line(c, node);
    // With three lines there is no single pair to bridge, so every line goes and every count
    // returns to 0.
    map->removeConnectorsOf(node);
    EXPECT_TRUE(lines().empty());
    for (LNDevice* d : {a, b, c})
        EXPECT_EQ(d->cnnCount(), 0) << d->name();
}

TEST_F(TreeOperations, TheSelectedLineGoesWithItsCounts)
{
    line(a, b);
    line(b, node);
    // The first line in list order is a-b.
    map->selectConnector(*map->connectors().begin());
    ASSERT_TRUE(map->hasSelectedConnector());
    // Only the selected line goes. a drops to 0 and b from 2 to 1, and no line is left selected.
    map->removeSelectedConnector();
    EXPECT_EQ(lines(), (std::vector<std::string>{"b-"}));
    EXPECT_EQ(a->cnnCount(), 0);
    EXPECT_EQ(b->cnnCount(), 1);
    EXPECT_FALSE(map->hasSelectedConnector());
}

TEST_F(TreeOperations, AnElementWithoutATreeNodeLeavesTheViewAlone)
{
    // c is selected before the hidden device is added.
    presenter->selectNode(presenter->nodeIndexOf(c->id()));
    // A device the tree view does not know (the view is behind the model).
    auto* hidden = new LNDevice(0, office, "hidden", "10.0.0.9");
    // No rebuild follows, so the tree view has no node for the new device.
    facade.insertDevice(std::unique_ptr<LNDevice>(hidden), facade.find(office));
    dialogs.answerEdit(LNElementDialogs::Changed);
    EXPECT_EQ(operations->deviceProperties(hidden), LNElementDialogs::Changed);
    // The edit neither moves the selection nor rebuilds the tree: the first node is still the
    // network root (id 1).
    EXPECT_EQ(presenter->selectedElementId(), c->id());
    EXPECT_EQ(presenter->treeModel()->nodeAt(0)->elementId, 1);
}

TEST_F(TreeOperations, EditsReportTheirOutcome)
{
    dialogs.answerEdit(LNElementDialogs::Unchanged);
    EXPECT_EQ(operations->groupProperties(office), LNElementDialogs::Unchanged);
    // With no queued answer, the dialog is not accepted.
    EXPECT_EQ(operations->groupProperties(office), LNElementDialogs::NotAccepted);
    a->setName("renamed");
    dialogs.answerEdit(LNElementDialogs::Changed);
    // A changed edit selects the device and refreshes its caption as name followed by address in
    // parentheses.
    EXPECT_EQ(operations->deviceProperties(a), LNElementDialogs::Changed);
    EXPECT_EQ(presenter->selectedElementId(), a->id());
    EXPECT_EQ(captions()[presenter->nodeIndexOf(a->id())], "renamed (10.0.0.1)");
}

TEST_F(TreeOperations, MonitorsAreAddedToDevicesOnlyAndStartWhenAsked)
{
    // Groups take no monitors.
    EXPECT_FALSE(operations->addMonitor(office));
    presenter->selectNode(presenter->nodeIndexOf(a->id()));
    dialogs.acceptMonitor("web", true);
    ASSERT_TRUE(operations->addMonitor(a));
    EXPECT_EQ(presenter->listModel()->size(), 1);
    // The monitor is added to the list and sent to the engine once, with start set as the dialog
    // asked.
    ASSERT_EQ(engine.requests("add").size(), 1u);
    EXPECT_TRUE(engine.requests("add").front().start);
    // No answer is queued, so this dialog is cancelled and the monitor count stays at 1.
    EXPECT_FALSE(operations->addMonitor(a));  // cancelled
    EXPECT_EQ(facade.monitorCount(), 1);

    // The engine request carries the new monitor's id, which finds it in the facade.
    LNMonitor* web = static_cast<LNMonitor*>(facade.elementById(engine.requests("add").front().monitorId));
    operations->removeMonitor(web, 0, true);
    EXPECT_EQ(presenter->listModel()->size(), 0);
    EXPECT_EQ(facade.monitorCount(), 0);
    ASSERT_EQ(engine.requests("remove").size(), 1u);
    // Removing the monitor empties the list and sends one remove request to the engine, reported
    // as a device element.
    EXPECT_EQ(engine.requests("remove").front().reportKind, ElementDevice);
}

} // namespace
