/*
 * Presents the document as a one-column Qt tree: one top row for the document root and, below each
 * row, the elements `doc_.rowChildren` gives under `rules_`. Each index carries its element's
 * handle as its internal pointer, so `element()` reads it straight back. `rows()` gathers a row's
 * children lazily, caching them in `rows_` and each child's place in `rowOf_`, and `parent()` and
 * `indexOf()` rely on that place. `reset` and `reinitialise` drop both maps inside a model reset,
 * and `reinitialise` then restores the expanded and current rows by element. Check marks go
 * through `marks_`, and a drag carries handles that are matched against the document before use.
 */
#include "planwright/window/PWTreeModel.h"

#include "views/QtText.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>
#include <QTreeView>

#include <algorithm>
#include <set>
#include <string>
#include <unordered_set>

PWTreeModel::PWTreeModel(const PWDocument& doc, PWCheckMarks* marks, std::vector<QIcon> images, QObject* parent)
    : QAbstractItemModel(parent), doc_(doc), marks_(marks), images_(std::move(images))
{
}

// Gathers e's rows once and records each row's place, so a later lookup needs no search: the third
// child is stored with 2. The returned reference lives until forgetRows clears the map.
const std::vector<LCXmlElement>& PWTreeModel::rows(const LCXmlElement& e) const
{
    const auto known = rows_.find(e.handle());
    if (known != rows_.end())
        return known->second;
    std::vector<LCXmlElement>& list = rows_[e.handle()];
    list = doc_.rowChildren(e, rules_);
    for (std::size_t i = 0; i < list.size(); ++i)
        rowOf_[list[i].handle()] = static_cast<int>(i);
    return list;
}

// The root is always row 0. Any other row is known only once its parent's rows have been gathered,
// so a miss gathers them and looks again; -1 means e is no row.
int PWTreeModel::rowOf(const LCXmlElement& e) const
{
    if (e == doc_.root())
        return 0;
    auto it = rowOf_.find(e.handle());
    if (it == rowOf_.end()) {
        const LCXmlElement up = e.parent();
        // A parent whose rows are already cached without e will not list e on a second gathering
        // either.
        if (!up || rows_.count(up.handle()))
            return -1;  // no row of its parent
        rows(up);
        it = rowOf_.find(e.handle());
        if (it == rowOf_.end())
            return -1;
    }
    return it->second;
}

void PWTreeModel::forgetRows()
{
    rows_.clear();
    rowOf_.clear();
}

void PWTreeModel::reset()
{
    beginResetModel();
    loaded_ = false;
    forgetRows();
    endResetModel();
}

void PWTreeModel::ViewState::forgetBelow(const std::vector<LCXmlElement>& going)
{
    // By the few ancestors of each row, not by every row going.
    std::unordered_set<const void*> set;
    for (const LCXmlElement& g : going)
        set.insert(g.handle());
    // An element goes when it or any of its ancestors is among those going.
    const auto gone = [&](const LCXmlElement& e) {
        for (LCXmlElement a = e; a; a = a.parent())
            if (set.count(a.handle()))
                return true;
        return false;
    };
    std::erase_if(expanded, gone);
    if (current && gone(current))
        current = LCXmlElement();
}

PWTreeModel::ViewState PWTreeModel::viewState(const QTreeView* view) const
{
    // Remembered by element, since the rows themselves are made anew.
    ViewState state;
    if (!view || !loaded_)
        return state;
    // Depth first from the top row. Children of a collapsed row are never visited, so rows
    // expanded beneath it are not kept.
    std::vector<QModelIndex> todo{index(0, 0)};
    while (!todo.empty()) {
        const QModelIndex i = todo.back();
        todo.pop_back();
        if (!i.isValid() || !view->isExpanded(i))
            continue;
        state.expanded.push_back(element(i));
        const int n = rowCount(i);
        for (int r = 0; r < n; ++r)
            todo.push_back(index(r, 0, i));
    }
    state.current = element(view->currentIndex());
    return state;
}

void PWTreeModel::reinitialise(QTreeView* view)
{
    reinitialise(view, viewState(view));
}

void PWTreeModel::reinitialise(QTreeView* view, const ViewState& state)
{
    beginResetModel();
    // Read between begin and end of the reset, so views asking rowCount afterwards see the new
    // value.
    loaded_ = doc_.isLoaded();
    forgetRows();
    endResetModel();
    // Expansion is given back only after endResetModel, since the reset clears what the view had
    // expanded.
    if (!view || !loaded_)
        return;
    // The list holds parents before their children, so a parent is expanded first. indexOf on a
    // child gathers its parent's rows through rowOf when they are not cached.
    for (const LCXmlElement& e : state.expanded) {
        const QModelIndex i = indexOf(e);
        if (i.isValid())
            view->expand(i);
    }
    const QModelIndex c = indexOf(state.current);
    if (c.isValid())
        view->setCurrentIndex(c);
}

LCXmlElement PWTreeModel::element(const QModelIndex& index) const
{
    // An index of another model is refused, since its internal pointer would otherwise be read as
    // a handle.
    if (!index.isValid() || index.model() != this)
        return {};
    return LCXmlElement::fromHandle(index.internalPointer());
}

QModelIndex PWTreeModel::indexOf(const LCXmlElement& e) const
{
    if (!e || !loaded_)
        return {};
    const int row = rowOf(e);
    return row < 0 ? QModelIndex() : createIndex(row, 0, e.handle());
}

std::vector<LCXmlElement> PWTreeModel::elements(QModelIndexList indexes) const
{
    // Tree order: rows that are siblings sort by their row; others by the
    // path of rows from the root.
    const auto path = [](QModelIndex i) {
        std::vector<int> p;
        for (; i.isValid(); i = i.parent())
            p.insert(p.begin(), i.row());
        return p;
    };
    // Each path made once: a selection may hold every row of a large group.
    std::vector<std::pair<std::vector<int>, QModelIndex>> sorted;
    sorted.reserve(static_cast<std::size_t>(indexes.size()));
    for (const QModelIndex& i : indexes)
        sorted.emplace_back(path(i), i);
    // Paths compare lexicographically: {0,1} sorts before {0,1,0}, which sorts before {0,2}. A
    // parent therefore precedes its children, and siblings keep their row order.
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<LCXmlElement> list;
    for (const auto& [p, i] : sorted)
        if (i.column() == 0 && element(i))
            list.push_back(element(i));
    return list;
}

QModelIndex PWTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!loaded_ || column != 0 || row < 0)
        return {};
    // The invisible root has exactly the one child: the document root.
    if (!parent.isValid())
        return row == 0 ? createIndex(0, 0, doc_.root().handle()) : QModelIndex();
    const std::vector<LCXmlElement>& children = rows(element(parent));
    if (row >= static_cast<int>(children.size()))
        return {};
    return createIndex(row, 0, children[row].handle());
}

QModelIndex PWTreeModel::parent(const QModelIndex& child) const
{
    const LCXmlElement e = element(child);
    // The root has no parent row, even where its element has a parent in the file.
    if (!e || e == doc_.root())
        return {};
    return indexOf(e.parent());
}

int PWTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!loaded_)
        return 0;
    if (!parent.isValid())
        return 1;
    if (parent.column() != 0)
        return 0;
    return static_cast<int>(rows(element(parent)).size());
}

bool PWTreeModel::hasChildren(const QModelIndex& parent) const
{
    if (!loaded_)
        return false;
    if (!parent.isValid())
        return true;
    // Asked for every row a view lays out: answered without gathering rows.
    return parent.column() == 0 && doc_.hasRowChildren(element(parent), rules_);
}

int PWTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant PWTreeModel::data(const QModelIndex& index, int role) const
{
    const LCXmlElement e = element(index);
    if (!e)
        return {};
    if (role == Qt::DisplayRole) {
        // Each text from the file a part of its own: a name that turns the
        // direction of its letters leaves the address after it as it is.
        const PWDocument::RowParts parts = doc_.rowParts(e);
        const QString name = qtShownLine(parts.name);
        return parts.address ? name + " (" + qtShownLine(*parts.address) + ")" : name;
    }
    if (role == Qt::ToolTipRole) {
        // A row cut at a line break: its lines, as far as a tooltip shows
        // any text. Otherwise none, and a row cut by its width shows itself.
        const PWDocument::RowParts parts = doc_.rowParts(e);
        // shownLineEnd finding a cut in either part is what makes a tooltip; a name cut only by
        // the view's width gets none.
        const bool lineCut = shownLineEnd(parts.name) != std::string::npos ||
                             (parts.address && shownLineEnd(*parts.address) != std::string::npos);
        if (!lineCut)
            return {};
        const QString name = qtShown(parts.name);
        return parts.address ? name + " (" + qtShown(*parts.address) + ")" : name;
    }
    if (role == Qt::DecorationRole) {
        const int image = doc_.rowImage(e);
        // An image number the document gives outside the list shows no icon.
        return image >= 0 && image < static_cast<int>(images_.size()) ? QVariant(images_[image]) : QVariant();
    }
    if (role == Qt::CheckStateRole && marks_) {
        // A state outside the three cases falls through to the empty value below.
        switch (marks_->state(e)) {
        case PWCheck::Checked: return Qt::Checked;
        case PWCheck::Mixed: return Qt::PartiallyChecked;
        case PWCheck::Unchecked: return Qt::Unchecked;
        }
    }
    return {};
}

bool PWTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const LCXmlElement e = element(index);
    if (!e || role != Qt::CheckStateRole || !marks_)
        return false;
    // Any value other than Qt::Checked, PartiallyChecked included, unchecks.
    marks_->set(e, value.toInt() == Qt::Checked);
    announceMarks(e);
    emit checksChanged();
    return true;
}

void PWTreeModel::announceMarks(const LCXmlElement& e)
{
    const QList<int> roles{Qt::CheckStateRole};
    // Walks up from e and stops at the document root, since the tree has no rows above it.
    for (LCXmlElement a = e; a; a = a == doc_.root() ? LCXmlElement() : a.parent()) {
        const QModelIndex i = indexOf(a);
        if (i.isValid())
            emit dataChanged(i, i, roles);
    }
    // Below e, only child lists already cached are announced, each as one range from its first row
    // to its last. The places match rowOf_, since the list's position is the row.
    std::vector<LCXmlElement> todo{e};
    while (!todo.empty()) {
        const LCXmlElement at = todo.back();
        todo.pop_back();
        const auto known = rows_.find(at.handle());
        if (known == rows_.end() || known->second.empty())
            continue;
        const std::vector<LCXmlElement>& list = known->second;
        emit dataChanged(createIndex(0, 0, list.front().handle()),
                         createIndex(static_cast<int>(list.size()) - 1, 0, list.back().handle()), roles);
        todo.insert(todo.end(), list.begin(), list.end());
    }
}

Qt::ItemFlags PWTreeModel::flags(const QModelIndex& index) const
{
    const LCXmlElement e = element(index);
    // The area outside any row still takes drops.
    if (!e)
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    // A tree shows either check boxes or drags, never both. Only the source tree on the structure
    // tab drags, and never its root row.
    if (marks_)
        f |= Qt::ItemIsUserCheckable;
    else if (e != doc_.root() && rules_.tab == PWTab::EditStructure)
        f |= Qt::ItemIsDragEnabled;
    return f;
}

QStringList PWTreeModel::mimeTypes() const
{
    return {kMimeType};
}

QMimeData* PWTreeModel::mimeData(const QModelIndexList& indexes) const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The model's own address first, then the handles in tree order, as draggedElements reads
    // them.
    out << reinterpret_cast<quintptr>(this);
    for (const LCXmlElement& e : elements(indexes))
        out << reinterpret_cast<quintptr>(e.handle());
    auto* mime = new QMimeData;
    mime->setData(kMimeType, bytes);
    return mime;
}

std::vector<LCXmlElement> PWTreeModel::draggedElements(const QMimeData* mime) const
{
    std::vector<LCXmlElement> list;
    if (!mime || !mime->hasFormat(kMimeType))
        return list;
    QByteArray bytes = mime->data(kMimeType);
    QDataStream in(&bytes, QIODevice::ReadOnly);
    quintptr model = 0;
    in >> model;
    // Handles are addresses in this process: only this model's own drag may
    // be trusted, and only while the rows are still there.
    if (model != reinterpret_cast<quintptr>(this) || !loaded_)
        return {};
    // Known handles are collected from the document first, so that a stale
    // one is refused without being followed.
    std::set<void*> known;
    // Every row under the current rules is gathered afresh from the document without the cache, so
    // the set holds exactly the handles the document lists now.
    std::vector<LCXmlElement> todo{doc_.root()};
    while (!todo.empty()) {
        const LCXmlElement e = todo.back();
        todo.pop_back();
        known.insert(e.handle());
        for (const LCXmlElement& c : doc_.rowChildren(e, rules_))
            todo.push_back(c);
    }
    while (!in.atEnd()) {
        quintptr h = 0;
        in >> h;
        // One unknown handle refuses the whole drag rather than moving only part of it.
        if (!known.count(reinterpret_cast<void*>(h)))
            return {};
        list.push_back(LCXmlElement::fromHandle(reinterpret_cast<void*>(h)));
    }
    return list;
}
