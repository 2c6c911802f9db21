// Widens the columns of a list, tree or log to what their header, the
// rows in view and a column's sample value need, whenever rows come, change
// or come into view: a time stamp beside its colour dot, a name or a result
// shows whole at the list's first size, and a column with a sample opens as
// wide as its rows will keep it. It never narrows a column, and a column the user has sized by
// hand keeps the user's width from then on. A child of the list it serves.
// GUI thread.
#pragma once

#include <QObject>
#include <QString>

#include <map>
#include <set>

class QAbstractItemView;
class QTreeView;

class ColumnFit final : public QObject
{
public:
    explicit ColumnFit(QTreeView* list);

    // The fitter of `list`; null without one.
    static ColumnFit* of(const QTreeView* list);

    // The width a cell of `list` needs to show `text` whole, with a picture
    // of the list's icon size before it when `decorated`: the style's
    // measure of an item, the one the list's delegate takes for its rows.
    static int cellWidth(const QAbstractItemView* list, const QString& text, bool decorated);

    // `text` stands for the widest value of `column` (a time stamp beside
    // its colour dot): the column is as wide as it needs from now on, before
    // rows come and whatever rows are in view.
    void setSample(int column, const QString& text, bool decorated);
    // For columns that come and go.
    void clearSamples() { samples_.clear(); }

    // Widens the columns now.
    void fit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Rows come one by one into some lists: one fit after the last of them.
    void schedule();

    struct Sample
    {
        QString text;
        bool decorated = false;
    };

    QTreeView* const list_;
    std::map<int, Sample> samples_;  // logical columns
    std::set<int> sizedByHand_;  // logical columns
    bool mouseHeld_ = false;     // on the header: a resize then is the user's
    bool fitting_ = false;
    bool pending_ = false;
};
