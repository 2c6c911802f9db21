/*
 * LogRow builds one tree item from a row. Outside waiting, the feed inserts rows straight into the
 * list, newest on top. While waiting, it queues them in a deque trimmed to the limit, and trims
 * the list so queued rows plus listed rows stay within that limit. Ending the wait replays the
 * queue through add with the last limit.
 */
#include "forms/LogListFeed.h"

#include "views/QtText.h"

#include <QList>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <algorithm>
#include <iterator>
#include <utility>

QTreeWidgetItem* LogRow::makeItem() const
{
    auto* item = new QTreeWidgetItem(texts);
    item->setData(0, kImageRole, image);
    if (!icon.isNull())
        item->setIcon(0, icon);
    // The colour is set on every column, so the whole row is coloured.
    if (background.isValid())
        for (int column = 0; column < item->columnCount(); ++column)
            item->setBackground(column, background);
    if (wholeColumn >= 0 && !whole.isEmpty())
        item->setData(wholeColumn, WholeTextRole, whole);
    return item;
}

LogListFeed::LogListFeed(QTreeWidget* list) : list_(list)
{
}

void LogListFeed::add(std::vector<LogRow> rows, int limit)
{
    // A negative limit counts as 0, so every row is trimmed away.
    limit = std::max(0, limit);
    limit_ = limit;
    if (waiting_) {
        for (LogRow& row : rows)
            rows_.push_back(std::move(row));
        // The newest `limit` rows at most, and of the list's own only those
        // the waiting rows leave room for, as the list would have it.
        while (rows_.size() > static_cast<std::size_t>(limit))
            rows_.pop_front();
        // With limit 5, four rows listed and three waiting, the list keeps its two newest. After
        // the three are taken, it holds five.
        trimList(limit - static_cast<int>(rows_.size()));
        return;
    }
    // Unlike the waiting branch, an empty add leaves the list untrimmed even when the limit has
    // shrunk.
    if (rows.empty())
        return;
    // The newest first, inserted in one step: the view lays itself out once.
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(rows.size()));
    // The rows come oldest first and are inserted at index 0 in reverse, so the newest ends at the
    // top.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        items.append(row->makeItem());
    list_->insertTopLevelItems(0, items);
    trimList(limit);
}

void LogListFeed::clear()
{
    rows_.clear();
    list_->clear();
}

void LogListFeed::setWaiting(bool waiting)
{
    // Repeating the same state does nothing, so queued rows are replayed only once.
    if (waiting_ == waiting)
        return;
    waiting_ = waiting;
    if (!waiting)
        takeWaitingRows();
}

void LogListFeed::takeWaitingRows()
{
    // waiting_ is already false here, so add inserts these rows directly instead of queueing them
    // again.
    std::vector<LogRow> rows(std::make_move_iterator(rows_.begin()), std::make_move_iterator(rows_.end()));
    rows_.clear();
    add(std::move(rows), limit_);
}

void LogListFeed::trimList(int most)
{
    // For example, 7 items with most 5 gives an excess of 2. The two bottom, oldest items are
    // taken out and deleted.
    const int excess = list_->topLevelItemCount() - std::max(0, most);
    for (int i = 0; i < excess; ++i)
        delete list_->takeTopLevelItem(list_->topLevelItemCount() - 1);
}
