// Widens the columns of a list, tree or log to what their header, the
// rows in view and a column's sample value need, whenever rows come, change
// or come into view: a time stamp beside its colour dot, a name or a result
// shows whole at the list's first size, and a column with a sample opens as
// wide as its rows will keep it. A fitted column stays within the view
// (widest()): a longer text is cut with "…" and has its whole text as its
// tooltip. A column narrows again, down to the width it was given (stored,
// or the form's), when its rows need less; a column the user has sized by
// hand keeps the user's width from then on. A list nobody sees is fitted
// when it is shown. A child of the list it serves. GUI thread.
#pragma once

#include <QObject>
#include <QString>

#include <map>
#include <set>
#include <vector>

class QAbstractItemView;
class QTreeView;
class QWidget;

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

    // The columns fitted to their texts share the width the other columns
    // leave in the view (each cut at one width, the narrower whole), so the
    // others stay in sight; without it (a list that scrolls to show each
    // text whole) each takes up to widest().
    void setSharesView(bool shares) { sharesView_ = shares; }

    // Fits the columns now (a hidden list when it is shown).
    void fit();

    // The width `column` has without fitting: the one it was given or the
    // user's. What is stored for the next start: 0 for a column that was
    // given no width and that the user has not sized.
    int keptWidth(int column) const;

    // Gives `column` of `list` the width stored for it, bounded
    // (boundedWidth()); a stored value that is no width
    // (LCOptions::isStoredColumnWidth) gives none: the column fits its
    // content, and keeps no width to store until the user sizes it. Every
    // width read from the options reaches a list through here.
    static void giveStoredWidth(QTreeView* list, int column, int stored);
    // Each column's kept width (keptWidth(); the header's own widths for a
    // list without a fitter), the last one's without its stretch over the
    // free width: what is stored of `list`.
    static std::vector<int> ownWidths(QTreeView* list);

    // The widest a fitted column of `list` may be: half its view (all of it
    // for a list of one column); before the list is laid out, half the
    // screen. A stored width is bounded by it too.
    static int widest(const QAbstractItemView* list);
    // `stored` as `column` of `list` may take it: at least its header's
    // need, at most widest().
    static int boundedWidth(const QAbstractItemView* list, int column, int stored);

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
    QWidget* const viewport_;
    std::map<int, Sample> samples_;  // logical columns
    std::set<int> sizedByHand_;  // logical columns
    std::map<int, int> kept_;    // logical column -> the width it was given
    std::set<int> unstored_;     // logical columns given no width
    bool mouseHeld_ = false;     // on the header: a resize then is the user's
    bool fitting_ = false;
    bool pending_ = false;
    bool sharesView_ = false;
};
