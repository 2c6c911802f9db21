/*
 * Holds the rows of a monitor list for a table view. After setColumns, column 0 shows each row's
 * state icon and every further column shows the row's cell for that column's tag. A map from
 * monitor id to row number is kept lazily: removals, and replaces that put another monitor in a
 * row, mark it stale, and rowOfMonitor rebuilds it on its next lookup. replaceQuietly only widens
 * a pending range of changed rows; announceChanges later emits one dataChanged for the part of
 * that range the view shows, then empties it.
 */
#include "views/MonitorListModel.h"

#include "model/LNEnums.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>

MonitorListModel::MonitorListModel(QObject* parent) : QAbstractTableModel(parent)
{
}

void MonitorListModel::setImages(std::vector<QIcon> colors, std::vector<QIcon> overlays)
{
    colors_ = std::move(colors);
    overlays_ = std::move(overlays);
    // Only the icon column's decoration depends on the images, so only column 0 is announced.
    if (!rows_.empty())
        emit dataChanged(index(0, 0), index(size() - 1, 0), {Qt::DecorationRole});
}

void MonitorListModel::setColumns(const std::vector<int>& tags, const std::array<QString, kTagCount>& captions)
{
    beginResetModel();
    tags_.clear();
    // Tag 0, the icon column, always comes first; tags outside 1 .. kTagCount - 1 and repeats are
    // dropped, so {3, 0, 3, 5} gives the columns {0, 3, 5}.
    tags_.push_back(0);
    for (int tag : tags)
        if (tag > 0 && tag < kTagCount && std::find(tags_.begin(), tags_.end(), tag) == tags_.end())
            tags_.push_back(tag);
    captions_ = captions;
    endResetModel();
}

int MonitorListModel::columnOfTag(int tag) const
{
    const auto it = std::find(tags_.begin(), tags_.end(), tag);
    return it == tags_.end() ? -1 : static_cast<int>(it - tags_.begin());
}

void MonitorListModel::clear()
{
    // Pending quiet changes are discarded even when there are no rows to remove.
    changedFirst_ = changedLast_ = -1;
    if (rows_.empty())
        return;
    beginRemoveRows(QModelIndex(), 0, size() - 1);
    rows_.clear();
    rowById_.clear();
    indexStale_ = false;
    endRemoveRows();
}

void MonitorListModel::append(const Row& row)
{
    beginInsertRows(QModelIndex(), size(), size());
    rows_.push_back(row);
    // A stale index gets no entry here, since the next lookup rebuilds it whole.
    if (!indexStale_)
        rowById_.emplace(row.monitorId, size() - 1);
    endInsertRows();
}

void MonitorListModel::assign(std::vector<Row> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    changedFirst_ = changedLast_ = -1;
    indexRows();
    endResetModel();
}

void MonitorListModel::replace(int row, const Row& value)
{
    if (row < 0 || row >= size())
        return;
    store(row, value);
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void MonitorListModel::replaceQuietly(int row, const Row& value)
{
    if (row < 0 || row >= size())
        return;
    store(row, value);
    // Quiet replaces of rows 7 and then 2 leave rows 2 .. 7 pending.
    changedFirst_ = changedFirst_ < 0 ? row : std::min(changedFirst_, row);
    changedLast_ = std::max(changedLast_, row);
}

void MonitorListModel::store(int row, const Row& value)
{
    Row& held = rows_[static_cast<std::size_t>(row)];
    // The map entry for this row would now name the wrong monitor.
    if (held.monitorId != value.monitorId)
        indexStale_ = true;
    held = value;
}

bool MonitorListModel::announceChanges(int firstShown, int lastShown)
{
    // Rows removed since may have left the range past the end.
    const int last = std::min({changedLast_, size() - 1, lastShown});
    // With rows 2 .. 9 pending, rows 5 .. 20 shown and 8 rows held, only rows 5 .. 7 are
    // announced; the result is still true, so the caller learns that rows changed out of sight.
    const int first = std::max(changedFirst_, firstShown);
    const bool changed = changedFirst_ >= 0;
    changedFirst_ = changedLast_ = -1;
    if (first >= 0 && first <= last)
        emit dataChanged(index(first, 0), index(last, columnCount() - 1));
    return changed;
}

void MonitorListModel::removeAt(int row)
{
    if (row < 0 || row >= size())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    rows_.erase(rows_.begin() + row);
    // Every later row moved up by one: cheaper to index again on the next
    // lookup than to renumber now, when several rows may go in a row.
    indexStale_ = true;
    endRemoveRows();
}

void MonitorListModel::indexRows() const
{
    rowById_.clear();
    rowById_.reserve(rows_.size());
    for (int i = 0; i < size(); ++i)
        rowById_.emplace(rows_[static_cast<std::size_t>(i)].monitorId, i);  // the first row wins
    indexStale_ = false;
}

int MonitorListModel::rowOfMonitor(int monitorId) const
{
    if (indexStale_)
        indexRows();
    const auto it = rowById_.find(monitorId);
    return it == rowById_.end() ? -1 : it->second;
}

int MonitorListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : size();
}

int MonitorListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(tags_.size());
}

QIcon MonitorListModel::stateIcon(const Row& row) const
{
    if (row.color < 0 || row.color >= static_cast<int>(colors_.size()))
        return {};
    // Paused takes the first overlay and checking the second; any other state, or a missing
    // overlay, shows the plain color icon.
    const int overlay = row.runState == RunPaused ? 0 : row.runState == RunChecking ? 1 : -1;
    if (overlay < 0 || overlay >= static_cast<int>(overlays_.size()))
        return colors_[row.color];
    // The overlay is painted onto a 16 x 16 copy of the color icon, so the combined icon is built
    // afresh on each decoration request.
    QPixmap picture = colors_[row.color].pixmap(16, 16);
    QPainter painter(&picture);
    overlays_[overlay].paint(&painter, picture.rect());
    painter.end();
    return QIcon(picture);
}

QVariant MonitorListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= size() || index.column() >= columnCount())
        return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    const int tag = tags_[static_cast<std::size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        // Cells are indexed by tag, not by column, so the order of the columns never moves a row's
        // data.
        return tag == 0 ? QVariant() : QVariant(row.cells[static_cast<std::size_t>(tag)]);
    case Qt::DecorationRole:
        return tag == 0 ? QVariant(stateIcon(row)) : QVariant();
    case MonitorIdRole:
        return row.monitorId;
    case ColorRole:
        return row.color;
    case TagRole:
        return tag;
    default:
        return {};
    }
}

QVariant MonitorListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    const int tag = tags_[static_cast<std::size_t>(section)];
    if (role == Qt::DisplayRole)
        return captions_[static_cast<std::size_t>(tag)];
    if (role == TagRole)
        return tag;
    return {};
}
