#include "forms/ColumnFit.h"

#include "common/LCOptions.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeView>

#include <algorithm>
#include <vector>

namespace {

// The last column the header shows (the one a stretching header widens).
int lastShown(const QHeaderView* header)
{
    for (int visual = header->count() - 1; visual >= 0; --visual)
        if (const int logical = header->logicalIndex(visual); !header->isSectionHidden(logical))
            return logical;
    return -1;
}

// The indentation of the deepest row a tree shows now.
int deepestIndentInView(const QTreeView* tree)
{
    int deepest = 0;
    const int bottom = tree->viewport()->height();
    for (QModelIndex row = tree->indexAt(QPoint(1, 1)); row.isValid() && tree->visualRect(row).top() < bottom;
         row = tree->indexBelow(row)) {
        int depth = 0;
        for (QModelIndex up = row.parent(); up.isValid(); up = up.parent())
            ++depth;
        deepest = std::max(deepest, depth);
    }
    return (deepest + (tree->rootIsDecorated() ? 1 : 0)) * tree->indentation();
}

} // namespace

ColumnFit::ColumnFit(QTreeView* list) : QObject(list), list_(list), viewport_(list->viewport())
{
    QHeaderView* header = list_->header();
    // The view measures exactly the rows in view. By default it reads up to
    // a thousand rows, and at the end of a longer list those before the last
    // one: the last row, scrolled to, stayed cut.
    header->setResizeContentsPrecision(0);
    header->viewport()->installEventFilter(this);
    connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        if (fitting_)
            return;
        kept_[column] = size;
        if (mouseHeld_)
            sizedByHand_.insert(column);
    });
    // Shown, or given another width: fitted to the room it has now.
    list_->installEventFilter(this);
    viewport_->installEventFilter(this);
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

int ColumnFit::keptWidth(int column) const
{
    if (unstored_.count(column) && !sizedByHand_.count(column))
        return 0;
    // The last column stretches: its own width is its size while it does
    // not (ownWidths() turns that off to read it).
    if (column == lastShown(list_->header()))
        return list_->header()->sectionSize(column);
    const auto kept = kept_.find(column);
    return kept != kept_.end() ? kept->second : list_->header()->sectionSize(column);
}

std::vector<int> ColumnFit::ownWidths(QTreeView* list)
{
    // The last column stretches over the free width, which is not its own.
    QHeaderView* header = list->header();
    const bool stretches = header->stretchLastSection();
    header->setStretchLastSection(false);
    const ColumnFit* fit = of(list);
    std::vector<int> widths;
    for (int column = 0; column < header->count(); ++column)
        widths.push_back(fit ? fit->keptWidth(column) : header->sectionSize(column));
    header->setStretchLastSection(stretches);
    return widths;
}

void ColumnFit::giveStoredWidth(QTreeView* list, int column, int stored)
{
    ColumnFit* fit = of(list);
    const bool given = LCOptions::isStoredColumnWidth(stored);
    // No width: from the header's need, which the fit widens to the rows'.
    list->header()->resizeSection(column, given ? boundedWidth(list, column, stored)
                                                : list->header()->sectionSizeHint(column));
    if (fit == nullptr)
        return;
    if (given) {
        fit->unstored_.erase(column);
        fit->kept_[column] = list->header()->sectionSize(column);
    } else {
        fit->unstored_.insert(column);
        fit->sizedByHand_.erase(column);
    }
}

int ColumnFit::widest(const QAbstractItemView* list)
{
    const auto* tree = qobject_cast<const QTreeView*>(list);
    const int columns = tree ? tree->header()->count() - tree->header()->hiddenSectionCount() : 1;
    if (list->isVisible() && list->viewport()->width() > 0) {
        if (columns > 1)
            return list->viewport()->width() / 2;
        // A tree's one column: a row indented far down still has the view's
        // width for its text.
        return list->viewport()->width() + (tree ? deepestIndentInView(tree) : 0);
    }
    const QScreen* screen = list->screen() ? list->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().width() / 2 : 400;
}

int ColumnFit::boundedWidth(const QAbstractItemView* list, int column, int stored)
{
    const auto* tree = qobject_cast<const QTreeView*>(list);
    const int header = tree ? tree->header()->sectionSizeHint(column) : 0;
    return std::max(header, std::min(stored, widest(list)));
}

bool ColumnFit::eventFilter(QObject* watched, QEvent* event)
{
    // Compared by address only: the list may be on its way out.
    if (watched == list_ || watched == viewport_) {
        if (event->type() == QEvent::Show || (watched == viewport_ && event->type() == QEvent::Resize))
            schedule();
        return false;
    }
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
    // The rows of a list nobody sees (the service's window offscreen) are
    // not measured: they are when it is shown. Its samples are, so it opens
    // as wide as its rows will keep it.
    const bool seen = list_->isVisible();
    QHeaderView* header = list_->header();
    const int widest = ColumnFit::widest(list_);
    const int last = lastShown(header);
    // Each column's width: `to` as its content asks, at least `floor` (its
    // header, its own width); `fitted` where the content widens it.
    struct Want
    {
        int column;
        int to;
        int floor;
        bool fitted;
        int full;  // `to` before the columns shared the room
    };
    std::vector<Want> wants;
    int shownWidth = 0;
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column))
            continue;
        const int size = header->sectionSize(column);
        if (header->sectionResizeMode(column) != QHeaderView::Interactive || sizedByHand_.count(column)) {
            shownWidth += size;
            continue;
        }
        // The view's own measure (protected in QTreeView, public above it):
        // each row in view through its delegate, icons and indentation included.
        const int cells = seen ? static_cast<const QAbstractItemView*>(list_)->sizeHintForColumn(column) : 0;
        const int headerNeeds = header->sectionSizeHint(column);
        int needs = std::max(headerNeeds, cells);
        // A sample is the column's widest value: the column never shares
        // below it.
        int sampleNeeds = 0;
        if (const auto sample = samples_.find(column); sample != samples_.end())
            sampleNeeds = cellWidth(list_, sample->second.text, sample->second.decorated);
        needs = std::max(needs, sampleNeeds);
        const int kept = kept_.emplace(column, size).first->second;
        Want want{column, 0, 0, false, 0};
        if (header->stretchLastSection() && column == last) {
            // The stretching column: as wide as its rows need within the
            // view; the header widens it over any free width.
            want.to = std::max(headerNeeds, std::min(needs, widest));
            want.floor = std::max(headerNeeds, std::min(kept, want.to));
        } else {
            want.to = std::max(headerNeeds, std::min(std::max(kept, needs), widest));
            want.floor = std::max(headerNeeds, std::min(kept, want.to));
        }
        want.floor = std::max(want.floor, std::min(sampleNeeds, want.to));
        want.fitted = want.to > want.floor;
        want.full = want.to;
        shownWidth += want.fitted ? 0 : want.to;
        wants.push_back(want);
    }
    // The columns widened to their content share the width the others
    // leave in the view: two long names each half the view wide put the
    // result and the columns after them out of sight. Each is cut at the
    // same width, the narrower ones whole.
    if (sharesView_ && seen && header->count() - header->hiddenSectionCount() > 1) {
        int fittedWidth = 0;
        int fittedFloors = 0;
        for (const Want& want : wants) {
            fittedWidth += want.fitted ? want.to : 0;
            fittedFloors += want.fitted ? want.floor : 0;
        }
        // Where the other columns fill the view by themselves, the fitted
        // ones share what one may take alone.
        const int room = shownWidth >= viewport_->width() ? widest : viewport_->width() - shownWidth;
        if (fittedWidth > room) {
            const auto within = [&](int cap) {
                int sum = 0;
                for (const Want& want : wants)
                    if (want.fitted)
                        sum += std::max(want.floor, std::min(want.to, cap));
                return sum;
            };
            int low = 0;
            int high = widest;
            while (low < high) {
                const int middle = (low + high + 1) / 2;
                if (within(middle) <= std::max(room, fittedFloors))
                    low = middle;
                else
                    high = middle - 1;
            }
            for (Want& want : wants)
                if (want.fitted)
                    want.to = std::max(want.floor, std::min(want.to, low));
            // The last column, where the columns before it fill the view
            // already, takes no room from any other: it keeps its fit.
            int before = 0;
            for (int visual = 0; visual < header->count(); ++visual) {
                const int column = header->logicalIndex(visual);
                if (column == last || header->isSectionHidden(column))
                    continue;
                const auto want = std::find_if(wants.begin(), wants.end(), [column](const Want& w) { return w.column == column; });
                before += want != wants.end() ? want->to : header->sectionSize(column);
            }
            for (Want& want : wants)
                if (want.column == last && before >= viewport_->width())
                    want.to = want.full;
        }
    }
    fitting_ = true;
    for (const Want& want : wants) {
        const int size = header->sectionSize(want.column);
        if (header->stretchLastSection() && want.column == last) {
            // Narrowed only where it reaches beyond the view (then nothing
            // stretches it).
            const bool beyond = seen && header->sectionViewportPosition(want.column) + size > viewport_->width();
            if (want.to > size || (want.to < size && beyond))
                header->resizeSection(want.column, want.to);
            continue;
        }
        if (want.to != size)
            header->resizeSection(want.column, want.to);
    }
    fitting_ = false;
}
