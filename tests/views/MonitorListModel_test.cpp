// The monitor list's rows: found by monitor id through every kind of change
// to the list, and quiet updates told to the views as one range.
#include "views/MonitorListModel.h"

#include "qt/QtApplication.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Sets only monitorId, color and cell 1. The cell text follows the id, so rows of different
// monitors differ.
MonitorListModel::Row row(int monitorId, int color = 0)
{
    MonitorListModel::Row r;
    r.monitorId = monitorId;
    r.color = color;
    r.cells[1] = QString("monitor %1").arg(monitorId);
    return r;
}

struct ListModel : ::testing::Test
{
    // The tester is made after setColumns, in Fatal mode, so from then on any structural rule the
    // model breaks stops the test.
    ListModel()
    {
        testApplication();
        model.setColumns({1, 2, 3}, {});
        tester = std::make_unique<QAbstractItemModelTester>(&model,
                                                             QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    // Every id the test holds, listed or not, is found where the list holds
    // it first, or nowhere.
    void expectFoundAsListed(const std::vector<int>& listed, const std::vector<int>& ids)
    {
        // listed mirrors the model. std::find gives an id's first position, which rowOfMonitor
        // must return; -1 means absent, which is what 99 should always give.
        ASSERT_EQ(model.size(), static_cast<int>(listed.size()));
        for (int id : ids) {
            const auto it = std::find(listed.begin(), listed.end(), id);
            const int expected = it == listed.end() ? -1 : static_cast<int>(it - listed.begin());
            EXPECT_EQ(model.rowOfMonitor(id), expected) << "monitor " << id;
        }
    }

    MonitorListModel model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(ListModel, RowsAreFoundByIdThroughEveryChange)
{
    struct Step
    {
        const char* name;
        std::function<void(MonitorListModel&, std::vector<int>&)> change;
    };
    // The steps run in order on one model and one mirror, each building on the last: 11..16, then
    // 11..17, then 12..17, then 12..18. Removing row 2 twice drops 14 and 15, leaving 12, 13, 16,
    // 17, 18; the replace then gives 12, 19, 16, 17, 18.
    const Step steps[] = {
        {"assigned",
         [](MonitorListModel& m, std::vector<int>& l) {
             l = {11, 12, 13, 14, 15, 16};
             std::vector<MonitorListModel::Row> rows;
             for (int id : l)
                 rows.push_back(row(id));
             m.assign(std::move(rows));
         }},
        {"appended",
         [](MonitorListModel& m, std::vector<int>& l) {
             m.append(row(17));
             l.push_back(17);
         }},
        {"first removed",
         [](MonitorListModel& m, std::vector<int>& l) {
             m.removeAt(0);
             l.erase(l.begin());
         }},
        {"appended after a removal",
         [](MonitorListModel& m, std::vector<int>& l) {
             m.append(row(18));
             l.push_back(18);
         }},
        {"middle removed twice",
         [](MonitorListModel& m, std::vector<int>& l) {
             m.removeAt(2);
             m.removeAt(2);
             l.erase(l.begin() + 2, l.begin() + 4);
         }},
        {"a row taken by another monitor",
         [](MonitorListModel& m, std::vector<int>& l) {
             m.replace(1, row(19));
             l[1] = 19;
         }},
        {"a monitor listed twice: the first row",
         [](MonitorListModel& m, std::vector<int>& l) {
             // Appends 12 a second time; rowOfMonitor(12) must still be 0, its first row.
             m.append(row(l.front()));
             l.push_back(l.front());
         }},
        {"out-of-range removal changes nothing",
         [](MonitorListModel& m, std::vector<int>&) {
             // -1 and size() each lie just past an end of the list, and the mirror stays as it is.
             m.removeAt(-1);
             m.removeAt(m.size());
         }},
        {"cleared", [](MonitorListModel& m, std::vector<int>& l) {
             m.clear();
             l.clear();
         }},
    };
    std::vector<int> listed;
    const std::vector<int> ids = {11, 12, 13, 14, 15, 16, 17, 18, 19, 99};
    for (const Step& s : steps) {
        // Names the step in any failure message.
        SCOPED_TRACE(s.name);
        s.change(model, listed);
        expectFoundAsListed(listed, ids);
    }
}

TEST_F(ListModel, QuietUpdatesReachTheViewsAsOneRange)
{
    std::vector<MonitorListModel::Row> rows;
    for (int id = 1; id <= 10; ++id)
        rows.push_back(row(id));
    model.assign(std::move(rows));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // Rows 6, 3, 8 and 3 again take new rows with colour 2. Repeating 3 must not split or widen
    // the range.
    for (int r : {6, 3, 8, 3})
        model.replaceQuietly(r, row(r + 1, 2));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(model.at(6).color, 2);  // held already, only not announced

    ASSERT_TRUE(model.announceChanges());
    ASSERT_EQ(changed.count(), 1);
    const QModelIndex first = changed.last().at(0).value<QModelIndex>();
    const QModelIndex last = changed.last().at(1).value<QModelIndex>();
    // One dataChanged covers the lowest to the highest touched row, 3 to 8, across every column.
    EXPECT_EQ(first.row(), 3);
    EXPECT_EQ(last.row(), 8);
    EXPECT_EQ(first.column(), 0);
    EXPECT_EQ(last.column(), model.columnCount() - 1);

    // Nothing more to tell.
    EXPECT_FALSE(model.announceChanges());
    EXPECT_EQ(changed.count(), 1);

    // Rows updated and then removed: the range ends at the list's end.
    model.replaceQuietly(7, row(8, 3));
    model.replaceQuietly(9, row(10, 3));
    // Removing rows 9 then 8 leaves 8 rows, so the pending rows 7 and 9 give a range clipped to
    // row 7.
    model.removeAt(9);
    model.removeAt(8);
    ASSERT_TRUE(model.announceChanges());
    EXPECT_EQ(changed.last().at(0).value<QModelIndex>().row(), 7);
    EXPECT_EQ(changed.last().at(1).value<QModelIndex>().row(), 7);

    // A clear forgets what was pending.
    model.replaceQuietly(2, row(3, 1));
    // The pending row 2 is dropped along with every row.
    model.clear();
    EXPECT_FALSE(model.announceChanges());
    EXPECT_EQ(model.rowOfMonitor(3), -1);
}

} // namespace
