#include "forms/ColumnFit.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeView>

#include <algorithm>

ColumnFit::ColumnFit(QTreeView* list) : QObject(list), list_(list)
{
    QHeaderView* header = list_->header();
    header->viewport()->installEventFilter(this);
    connect(header, &QHeaderView::sectionResized, this, [this](int column) {
        if (!fitting_ && mouseHeld_)
            sizedByHand_.insert(column);
    });
    // A tree shows other rows after a branch opens or the view scrolls.
    connect(list_, &QTreeView::expanded, this, [this] { schedule(); });
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { schedule(); });
    if (QAbstractItemModel* model = list_->model()) {
        connect(model, &QAbstractItemModel::rowsInserted, this, [this] { schedule(); });
        connect(model, &QAbstractItemModel::modelReset, this, [this] { schedule(); });
        connect(model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                    if (roles.isEmpty() || roles.contains(Qt::DisplayRole) || roles.contains(Qt::DecorationRole))
                        schedule();
                });
    }
}

ColumnFit* ColumnFit::of(const QTreeView* list)
{
    for (QObject* child : list->children())
        if (auto* fit = dynamic_cast<ColumnFit*>(child))
            return fit;
    return nullptr;
}

int ColumnFit::cellWidth(const QAbstractItemView* list, const QString& text, bool decorated)
{
    // As the view hands an item to its delegate (QAbstractItemView's own
    // item option is protected).
    QStyleOptionViewItem option;
    option.initFrom(list);
    option.widget = list;
    option.font = list->font();
    option.fontMetrics = list->fontMetrics();
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.textElideMode = list->textElideMode();
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = text;
    if (decorated) {
        const int side = list->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, list);
        option.features |= QStyleOptionViewItem::HasDecoration;
        option.decorationSize = list->iconSize().isValid() ? list->iconSize() : QSize(side, side);
        option.decorationPosition = QStyleOptionViewItem::Left;
        option.decorationAlignment = Qt::AlignCenter;
    }
    return list->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), list).width();
}

void ColumnFit::setSample(int column, const QString& text, bool decorated)
{
    samples_[column] = {text, decorated};
    fit();
}

bool ColumnFit::eventFilter(QObject* watched, QEvent* event)
{
    (void)watched;
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
        mouseHeld_ = true;
    else if (event->type() == QEvent::MouseButtonRelease)
        mouseHeld_ = false;
    return false;
}

void ColumnFit::schedule()
{
    if (pending_)
        return;
    pending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            pending_ = false;
            fit();
        },
        Qt::QueuedConnection);
}

void ColumnFit::fit()
{
    QHeaderView* header = list_->header();
    fitting_ = true;
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column) || header->sectionResizeMode(column) != QHeaderView::Interactive
            || sizedByHand_.count(column))
            continue;
        // The view's own measure (protected in QTreeView, public above it):
        // each row in view through its delegate, icons and indentation included.
        const int cells = static_cast<const QAbstractItemView*>(list_)->sizeHintForColumn(column);
        int needs = std::max(header->sectionSizeHint(column), cells);
        if (const auto sample = samples_.find(column); sample != samples_.end())
            needs = std::max(needs, cellWidth(list_, sample->second.text, sample->second.decorated));
        if (needs > header->sectionSize(column))
            header->resizeSection(column, needs);
    }
    fitting_ = false;
}
