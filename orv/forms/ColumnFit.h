// Widens the columns of a list, tree or log to what their header and the
// rows in view need, whenever rows come, change or come into view: a time
// stamp beside its colour dot, a name or a result shows whole at the list's
// first size. It never narrows a column, and a column the user has sized by
// hand keeps the user's width from then on. A child of the list it serves.
// GUI thread.
#pragma once

#include <QObject>

#include <set>

class QTreeView;

class ColumnFit final : public QObject
{
public:
    explicit ColumnFit(QTreeView* list);

    // Widens the columns now.
    void fit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Rows come one by one into some lists: one fit after the last of them.
    void schedule();

    QTreeView* const list_;
    std::set<int> sizedByHand_;  // logical columns
    bool mouseHeld_ = false;     // on the header: a resize then is the user's
    bool fitting_ = false;
    bool pending_ = false;
};
