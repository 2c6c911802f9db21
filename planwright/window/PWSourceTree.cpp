#include "planwright/window/PWSourceTree.h"

#include "planwright/window/PWTreeModel.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

PWSourceTree::PWSourceTree(PWTreeModel* model, PWStructure* structure, QWidget* parent)
    : PWTreeView(parent), model_(model), structure_(structure)
{
    setModel(model);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { keepSiblings(); });
}

void PWSourceTree::setEditing(bool on)
{
    editing_ = on;
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    setDragDropMode(on ? QAbstractItemView::DragDrop : QAbstractItemView::NoDragDrop);
    setDragEnabled(on);
    setAcceptDrops(on);
    setDropIndicatorShown(on);
    if (!on && selectionModel()->selectedIndexes().size() > 1)
        selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect);
}

void PWSourceTree::keepSiblings()
{
    // Selected rows must share their parent: those beside the current row's
    // parent are let go.
    const QModelIndexList chosen = selectionModel()->selectedIndexes();
    if (chosen.size() < 2)
        return;
    const QModelIndex parent = currentIndex().isValid() ? currentIndex().parent() : chosen.first().parent();
    QItemSelection drop;
    for (const QModelIndex& i : chosen)
        if (i.parent() != parent)
            drop.select(i, i);
    if (!drop.isEmpty())
        selectionModel()->select(drop, QItemSelectionModel::Deselect);
}

std::vector<LCXmlElement> PWSourceTree::selectedElements() const
{
    return model_->elements(selectionModel()->selectedIndexes());
}

bool PWSourceTree::dropPlace(const QPoint& pos, LCXmlElement& target, PWDropPlace& place) const
{
    const QModelIndex at = indexAt(pos);
    if (!at.isValid())
        return false;
    const QRect rect = visualRect(at);
    // The same bands as Qt's own drop indicator: a fifth of the row, within 2 to 12 pixels.
    const int margin = qBound(2, qRound(rect.height() / 5.5), 12);
    if (pos.y() - rect.top() < margin)
        place = PWDropPlace::Above;
    else if (rect.bottom() - pos.y() < margin)
        place = PWDropPlace::Below;
    else
        place = PWDropPlace::On;
    target = model_->element(at);
    return static_cast<bool>(target);
}

bool PWSourceTree::acceptable(QDropEvent* event, LCXmlElement& target, PWDropPlace& place,
                              std::vector<LCXmlElement>& dragged, std::string& tooDeep) const
{
    // Only this tree's own rows: the model refuses any other drag's data.
    if (!editing_)
        return false;
    dragged = model_->draggedElements(event->mimeData());
    if (!dropPlace(event->position().toPoint(), target, place) || !structure_->fitsRules(dragged, target, place))
        return false;
    tooDeep = structure_->depthFault(dragged, target, place);
    return true;
}

void PWSourceTree::dragEnterEvent(QDragEnterEvent* event)
{
    if (editing_ && event->mimeData()->hasFormat(PWTreeModel::kMimeType))
        event->acceptProposedAction();
    else
        event->ignore();
}

void PWSourceTree::dragMoveEvent(QDragMoveEvent* event)
{
    LCXmlElement target;
    PWDropPlace place;
    std::vector<LCXmlElement> dragged;
    std::string tooDeep;
    // A drop beyond the nesting limit is let through to be refused with
    // the reason: a refusal without a word would leave the user guessing.
    if (acceptable(event, target, place, dragged, tooDeep)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void PWSourceTree::dropEvent(QDropEvent* event)
{
    LCXmlElement target;
    PWDropPlace place;
    std::vector<LCXmlElement> dragged;
    std::string tooDeep;
    const bool fits = acceptable(event, target, place, dragged, tooDeep);
    if (fits && !tooDeep.empty()) {
        event->ignore();
        emit dropRefused(QString::fromStdString(tooDeep));
        return;
    }
    if (!fits || !structure_->drop(dragged, target, place)) {
        event->ignore();
        return;
    }
    // The document has moved the rows already; the view's own removal after
    // a move finds no selected rows once the model is made anew, and the
    // model removes no rows through Qt.
    event->setDropAction(Qt::MoveAction);
    event->accept();
    model_->reinitialise(this);
    emit structureChanged();
}
