// The project tree's model: nodes found by element id, and the row each node
// reports, through refills, additions, removals and sorts.
#include "views/NetTreeModel.h"

#include "qt/QtApplication.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <map>
#include <memory>
#include <string>

namespace {

struct TreeModel : ::testing::Test
{
    TreeModel()
    {
        testApplication();
        tester = std::make_unique<QAbstractItemModelTester>(&model,
                                                             QAbstractItemModelTester::FailureReportingMode::Fatal);
        // Two groups of five devices, captions out of order for the sort.
        model.refill([this] {
            NetTreeModel::Node* root = model.append(nullptr, 1, "root", 0);
            for (int g = 0; g < 2; ++g) {
                NetTreeModel::Node* group = model.append(root, 10 + g, QString("group %1").arg(g), 4);
                for (int d = 0; d < 5; ++d)
                    model.append(group, 100 + 10 * g + d, QString("device %1").arg((d * 3) % 5), 5);
            }
        });
    }

    // Every node found by its id is that element's node, and reports the row
    // it really has among its siblings.
    void expectConsistent()
    {
        // Rebuilding each node's index from its row under its parent must give back the same node.
        // A stale row after a sort or a removal fails this.
        for (NetTreeModel::Node* node : model.nodesInOrder()) {
            EXPECT_EQ(model.nodeOfElement(node->elementId), node) << node->elementId;
            const QModelIndex at = model.indexOf(node);
            ASSERT_TRUE(at.isValid());
            EXPECT_EQ(model.nodeOf(model.index(at.row(), 0, model.parent(at))), node) << node->elementId;
        }
    }

    NetTreeModel model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(TreeModel, NodesAreFoundByIdAndKnowTheirRowsThroughChanges)
{
    expectConsistent();
    struct Step
    {
        const char* name;
        int removed;  // element id whose node goes; 0 for none
        bool sort;
        int appendedBelow;  // element id of the new node's parent; 0 for none
    };
    const Step steps[] = {
        {"sorted", 0, true, 0},
        {"a first device removed", 101, false, 0},
        {"a device appended", 0, false, 10},
        {"sorted again", 0, true, 0},
        {"a group with its devices removed", 11, false, 0},
        {"appended below the root", 0, false, 1},
    };
    // New element ids start at 500, clear of the fixture's ids.
    int next = 500;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.sort)
            model.sortBelow(model.nodeOfElement(1), [](const QString& a, const QString& b) { return a < b; });
        if (s.removed) {
            // Collects the removed node and every descendant by walking each node's parent chain.
            // All of them must be unfindable after remove.
            std::vector<int> below;
            for (const NetTreeModel::Node* n : model.nodesInOrder())
                for (const NetTreeModel::Node* up = n; up; up = up->parent)
                    if (up->elementId == s.removed) {
                        below.push_back(n->elementId);
                        break;
                    }
            model.remove(model.nodeOfElement(s.removed));
            for (int id : below)
                EXPECT_EQ(model.nodeOfElement(id), nullptr) << id;
        }
        if (s.appendedBelow) {
            const int id = next++;
            NetTreeModel::Node* made = model.append(model.nodeOfElement(s.appendedBelow), id, "new", 5);
            EXPECT_EQ(model.nodeOfElement(id), made);
        }
        expectConsistent();
    }
}

TEST_F(TreeModel, ARefillIsOneResetAndForgetsTheOldNodes)
{
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    // The inner append makes root 1, and the outer one puts 200 under it.
    model.refill([this] { model.append(model.append(nullptr, 1, "root", 0), 200, "only", 5); });
    EXPECT_EQ(reset.count(), 1);
    // Appends inside refill raise no rowsInserted, only the single reset.
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(model.nodeOfElement(100), nullptr);
    ASSERT_NE(model.nodeOfElement(200), nullptr);
    EXPECT_EQ(model.nodeCount(), 2);
    expectConsistent();
}

TEST_F(TreeModel, ARedrawnNodeTellsItsOwnIndex)
{
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Descending order moves 103, captioned device 4, from row 3 to row 0. An index built from the
    // insertion row would then point at another node.
    model.sortBelow(model.nodeOfElement(1), [](const QString& a, const QString& b) { return a > b; });
    const NetTreeModel::Node* node = model.nodeOfElement(103);
    model.redraw(node);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(model.nodeOf(changed.last().at(0).value<QModelIndex>()), node);
    // A null node emits nothing, so the count stays at one.
    model.redraw(nullptr);
    EXPECT_EQ(changed.count(), 1);
}

} // namespace
