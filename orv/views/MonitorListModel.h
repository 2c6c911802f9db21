// The rows of the main window's monitor list as Qt's item views read them:
// one row per monitor with the texts of its cells, its colour and run state,
// and the monitor's id. It holds copies and never touches a monitor: the tree
// presenter fills and refreshes the rows. The columns are chosen by tag (0 the
// state icon, 1 to 11 name to result). GUI thread only.
//
// Keeps an index from monitor id to row, so the engine's messages find their
// row without a walk over the list, and can hold back the change signals of
// row updates so that many updates reach the views as one.
#pragma once

#include <QAbstractTableModel>
#include <QIcon>

#include <array>
#include <climits>
#include <unordered_map>
#include <vector>

class MonitorListModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int kTagCount = 12;  // the icon column and eleven texts
    static constexpr int MonitorIdRole = Qt::UserRole;
    static constexpr int ColorRole = Qt::UserRole + 1;
    static constexpr int TagRole = Qt::UserRole + 2;

    struct Row
    {
        int monitorId = 0;
        int color = 0;     // an LNColor: the row's image
        int runState = 0;  // checking and paused draw an overlay
        std::array<QString, kTagCount> cells;  // by tag; cell 0 unused
    };

    explicit MonitorListModel(QObject* parent = nullptr);

    // The state pictures by colour (gray, green, red, black) and the two
    // overlays (pause, check).
    void setImages(std::vector<QIcon> colors, std::vector<QIcon> overlays);

    // The shown columns by tag, the icon column (tag 0) first; captions by tag.
    void setColumns(const std::vector<int>& tags, const std::array<QString, kTagCount>& captions);
    const std::vector<int>& columnTags() const { return tags_; }
    int columnOfTag(int tag) const;

    void clear();
    void append(const Row& row);
    // The list becomes these rows, announced as one reset: a list of tens of
    // thousands of monitors must not be told to its views row by row.
    void assign(std::vector<Row> rows);
    void replace(int row, const Row& value);
    // As replace, but the views hear of it only at the next announceChanges.
    void replaceQuietly(int row, const Row& value);
    // One change signal for the rows updated quietly since the last call,
    // limited to the rows from `firstShown` to `lastShown` (what a view shows:
    // the others are read afresh when they come into sight, and a view walks
    // every row of a signal's range). False when no row had changed.
    bool announceChanges(int firstShown = 0, int lastShown = INT_MAX);
    void removeAt(int row);
    const Row& at(int row) const { return rows_.at(static_cast<std::size_t>(row)); }
    int size() const { return static_cast<int>(rows_.size()); }
    // The first row of the monitor, -1 when there is none.
    int rowOfMonitor(int monitorId) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QIcon stateIcon(const Row& row) const;
    void indexRows() const;
    void store(int row, const Row& value);

    std::vector<Row> rows_;
    // Monitor id -> its first row; made again from the rows when a removal or
    // a changed id has left it stale.
    mutable std::unordered_map<int, int> rowById_;
    mutable bool indexStale_ = false;
    // Rows updated quietly, not yet announced: first and last, -1 for none.
    int changedFirst_ = -1;
    int changedLast_ = -1;
    std::vector<int> tags_{0};
    std::array<QString, kTagCount> captions_;
    std::vector<QIcon> colors_;
    std::vector<QIcon> overlays_;
};
