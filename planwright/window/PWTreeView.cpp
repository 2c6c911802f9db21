#include "planwright/window/PWTreeView.h"

#include <algorithm>

#include <QHeaderView>
#include <QScrollBar>

PWTreeView::PWTreeView(QWidget* parent) : QTreeView(parent)
{
    setHeaderHidden(true);
    // A column as wide as the view cut off the text of rows indented past
    // its edge (some twelve levels down), and nothing scrolled sideways.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void PWTreeView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    QTreeView::scrollTo(index, hint);
    if (!index.isValid())
        return;
    // Qt scrolls to the column's start when the column is wider than the
    // view: the row's own start (its indentation) is what must be seen.
    const QRect row = visualRect(index);
    const int width = viewport()->width();
    if (row.left() < 0 || row.left() > width - std::min(row.width(), width))
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + row.left() - indentation());
}
