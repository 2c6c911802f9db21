#include "planwright/window/PWTreeView.h"

#include "forms/ColumnFit.h"

#include <algorithm>

#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimerEvent>

PWTreeView::PWTreeView(QWidget* parent) : QTreeView(parent)
{
    setHeaderHidden(true);
    // A column as wide as the view cut off the text of rows indented past
    // its edge (some twelve levels down), and nothing scrolled sideways:
    // the column is fitted to its rows, each row's text with the view's
    // width at most (a long name is cut with "…" and has a tooltip).
    header()->setStretchLastSection(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void PWTreeView::setModel(QAbstractItemModel* model)
{
    QTreeView::setModel(model);
    // The fitter follows the model it finds.
    delete ColumnFit::of(this);
    new ColumnFit(this);
}

namespace {

// Sets `flag` for as long as it lives, and puts it back after.
class PWFlagScope
{
public:
    explicit PWFlagScope(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
    ~PWFlagScope() { flag_ = was_; }
    PWFlagScope(const PWFlagScope&) = delete;
    PWFlagScope& operator=(const PWFlagScope&) = delete;

private:
    bool& flag_;
    bool was_;
};

} // namespace

void PWTreeView::mousePressEvent(QMouseEvent* event)
{
    const PWFlagScope click(byClick_);
    QTreeView::mousePressEvent(event);
}

void PWTreeView::mouseReleaseEvent(QMouseEvent* event)
{
    const PWFlagScope click(byClick_);
    QTreeView::mouseReleaseEvent(event);
}

void PWTreeView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const PWFlagScope click(byClick_);
    QTreeView::mouseDoubleClickEvent(event);
}

void PWTreeView::timerEvent(QTimerEvent* event)
{
    // The view's own timers scroll only to a row the user clicked (drags
    // scroll by the edge the pointer is at, not by scrollTo).
    const PWFlagScope click(byClick_);
    QTreeView::timerEvent(event);
}

void PWTreeView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    const int sideways = horizontalScrollBar()->value();
    QTreeView::scrollTo(index, hint);
    if (!index.isValid())
        return;
    // The rows now in view, a deep one among them, have their width before
    // the view scrolls sideways to the row's text.
    if (ColumnFit* fit = ColumnFit::of(this)) {
        fit->fit();
        updateGeometries();  // the scroll bar's range, for the new width
    }
    if (byClick_) {
        // The row is where the user clicked it: up or down at most, so a
        // long name's row does not carry the view sideways.
        horizontalScrollBar()->setValue(sideways);
        return;
    }
    // Qt scrolls to the column's start when the column is wider than the
    // view: the row's own start (its indentation) is what must be seen.
    const QRect row = visualRect(index);
    const int width = viewport()->width();
    if (row.left() < 0 || row.left() > width - std::min(row.width(), width))
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + row.left() - indentation());
}
