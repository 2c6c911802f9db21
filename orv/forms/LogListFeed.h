// One log list of the main window and the rows it has yet to take. Rows come
// newest last and go on top; the list keeps the newest `limit` of them. While
// the window is unseen (the service's window on no display) the rows wait
// here instead, the newest `limit` of them, each in the bounded form a row
// keeps anyway, and the list takes them when it is shown: it then holds the
// rows, in the order and colours, it would hold had it taken them as they
// came. GUI thread only.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QIcon>
#include <QStringList>
#include <Qt>

#include <cstddef>
#include <deque>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

// A log row as its list shows it, made from its record once.
struct LogRow
{
    // The row's picture number (a colour or an action kind) in this role of
    // its first cell.
    static constexpr int kImageRole = Qt::UserRole;

    QStringList texts;
    int image = -1;
    QIcon icon;
    QColor background;  // invalid: the list's own
    // The cell shown cut, and what a copy of it takes (WholeTextRole).
    int wholeColumn = -1;
    QByteArray whole;

    QTreeWidgetItem* makeItem() const;
};

class LogListFeed
{
public:
    explicit LogListFeed(QTreeWidget* list);
    LogListFeed(const LogListFeed&) = delete;
    LogListFeed& operator=(const LogListFeed&) = delete;

    QTreeWidget* list() const { return list_; }

    // Puts the rows (oldest first) on top, so the newest ends on top, and
    // keeps the newest `limit` rows (none for a negative limit).
    void add(std::vector<LogRow> rows, int limit);
    // Empties the list and the rows waiting for it.
    void clear();
    // Waiting, the rows are kept here until it ends; ending, the list takes
    // them.
    void setWaiting(bool waiting);
    bool waiting() const { return waiting_; }
    std::size_t waitingRows() const { return rows_.size(); }

private:
    // The list's own rows beyond `most` go, the oldest first.
    void trimList(int most);
    void takeWaitingRows();

    QTreeWidget* const list_;
    bool waiting_ = false;
    int limit_ = 0;               // of the last add
    std::deque<LogRow> rows_;     // waiting, oldest first
};
