/*
 * Holds the project tree as owned Node objects under a hidden root and serves them to Qt's views,
 * with each index carrying its node as the internal pointer. The presenter changes the tree only
 * through append, remove, setCaption, setImage and sortBelow, and each of these emits the matching
 * model signals. refill wraps a batch of appends in one reset by raising refilling_, so append
 * skips its own insert signals. byElement_ maps an element id to the first node made for it. Each
 * node's rowHint caches its sibling position, so indexOf rarely has to search.
 */
#include "views/NetTreeModel.h"

#include <algorithm>
#include <functional>

NetTreeModel::NetTreeModel(QObject* parent) : QAbstractItemModel(parent)
{
}

NetTreeModel::~NetTreeModel() = default;

void NetTreeModel::setImages(std::vector<QIcon> images)
{
    images_ = std::move(images);
    // An empty tree has no rows to name, and index(-1, 0) would give an invalid index.
    if (!root_.children.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole});
}

void NetTreeModel::clear()
{
    beginResetModel();
    root_.children.clear();
    byElement_.clear();
    endResetModel();
}

void NetTreeModel::refill(const std::function<void()>& fill)
{
    beginResetModel();
    root_.children.clear();
    byElement_.clear();
    // While fill runs, append must not start row insertions inside the open reset, so this flag
    // tells it to skip them.
    refilling_ = true;
    fill();
    refilling_ = false;
    endResetModel();
}

NetTreeModel::Node* NetTreeModel::append(Node* parent, int elementId, const QString& caption, int image, const QString& tip)
{
    Node* owner = parent ? parent : &root_;
    // The new node goes after the existing children: an owner with 3 children inserts at row 3,
    // and rowHint starts out correct.
    const int row = static_cast<int>(owner->children.size());
    if (!refilling_)
        beginInsertRows(indexOf(parent), row, row);
    auto node = std::make_unique<Node>();
    node->elementId = elementId;
    node->caption = caption;
    node->tip = tip;
    node->image = image;
    node->parent = owner;
    node->rowHint = row;
    Node* made = node.get();
    owner->children.push_back(std::move(node));
    // emplace leaves an existing entry alone, so a duplicate id keeps pointing at its first node.
    byElement_.emplace(elementId, made);
    if (!refilling_)
        endInsertRows();
    return made;
}

void NetTreeModel::forget(const Node* node)
{
    const auto it = byElement_.find(node->elementId);
    // Only an entry that points at this very node is erased, so another node with the same id
    // keeps its entry.
    if (it != byElement_.end() && it->second == node)
        byElement_.erase(it);
    for (const auto& child : node->children)
        forget(child.get());
}

void NetTreeModel::remove(Node* node)
{
    if (!node || node == &root_)
        return;
    Node* owner = node->parent;
    const int row = rowOf(node);
    beginRemoveRows(indexOf(owner == &root_ ? nullptr : owner), row, row);
    // The subtree's entries must go before the erase, because destroying the unique_ptrs would
    // leave them pointing at freed nodes.
    forget(node);
    owner->children.erase(owner->children.begin() + row);
    endRemoveRows();
    // An element with a second node (ids found twice in a hand-edited file)
    // is found again; the removal's own index lookups walk the tree anyway.
    for (Node* n : nodesInOrder())
        byElement_.emplace(n->elementId, n);
}

void NetTreeModel::setCaption(Node* node, const QString& caption, const QString& tip)
{
    // An unchanged caption and tip emit nothing, so repeated engine messages cost the views no
    // redraw.
    if (!node || (node->caption == caption && node->tip == tip))
        return;
    node->caption = caption;
    node->tip = tip;
    const QModelIndex at = indexOf(node);
    emit dataChanged(at, at, {Qt::DisplayRole});
}

void NetTreeModel::setImage(Node* node, int image)
{
    if (!node)
        return;
    node->image = image;
    const QModelIndex at = indexOf(node);
    // ImageRole is named as well because data() serves the raw image index under it.
    emit dataChanged(at, at, {Qt::DecorationRole, ImageRole});
}

void NetTreeModel::redraw(const Node* node)
{
    if (!node || node == &root_)
        return;
    const QModelIndex at = indexOf(node);
    emit dataChanged(at, at, {Qt::DecorationRole});
}

NetTreeModel::Node* NetTreeModel::nodeOfElement(int elementId) const
{
    const auto it = byElement_.find(elementId);
    return it == byElement_.end() ? nullptr : it->second;
}

void NetTreeModel::sortBelow(Node* node, const std::function<bool(const QString&, const QString&)>& before)
{
    if (!node)
        return;
    emit layoutAboutToBeChanged();
    // The views' indexes name rows; remember their nodes and find the rows
    // again after the sort.
    const QModelIndexList held = persistentIndexList();
    std::vector<std::pair<Node*, int>> nodes;
    for (const QModelIndex& index : held)
        nodes.emplace_back(nodeOf(index), index.column());
    // std::function lets the lambda call itself to sort every level below the node.
    std::function<void(Node*)> sort = [&](Node* n) {
        std::stable_sort(n->children.begin(), n->children.end(),
                         [&](const std::unique_ptr<Node>& a, const std::unique_ptr<Node>& b) {
                             return before(a->caption, b->caption);
                         });
        for (auto& child : n->children)
            sort(child.get());
    };
    sort(node);
    QModelIndexList moved;
    for (const auto& [n, column] : nodes)
        moved.append(n ? createIndex(rowOf(n), column, n) : QModelIndex());
    changePersistentIndexList(held, moved);
    emit layoutChanged();
}

std::vector<NetTreeModel::Node*> NetTreeModel::nodesInOrder() const
{
    std::vector<Node*> out;
    std::function<void(const Node&)> walk = [&](const Node& n) {
        for (const auto& child : n.children) {
            out.push_back(child.get());
            walk(*child);
        }
    };
    walk(root_);
    return out;
}

NetTreeModel::Node* NetTreeModel::nodeAt(int absoluteIndex) const
{
    // Each call builds the whole pre-order list again, so every absolute lookup costs a walk of
    // the tree.
    const std::vector<Node*> nodes = nodesInOrder();
    return absoluteIndex >= 0 && absoluteIndex < static_cast<int>(nodes.size()) ? nodes[absoluteIndex] : nullptr;
}

int NetTreeModel::absoluteIndexOf(const Node* node) const
{
    const std::vector<Node*> nodes = nodesInOrder();
    const auto it = std::find(nodes.begin(), nodes.end(), node);
    return it == nodes.end() ? -1 : static_cast<int>(it - nodes.begin());
}

int NetTreeModel::nodeCount() const
{
    return static_cast<int>(nodesInOrder().size());
}

int NetTreeModel::rowOf(const Node* node)
{
    // The node needs a parent; indexOf and remove return early for the root, which has none.
    const auto& siblings = node->parent->children;
    const auto hint = static_cast<std::size_t>(node->rowHint);
    // A hint past the end or pointing at another node falls through to the search.
    if (hint < siblings.size() && siblings[hint].get() == node)
        return node->rowHint;
    // Moved by a removal or a sort: found once, then remembered.
    const auto it = std::find_if(siblings.begin(), siblings.end(), [node](const auto& c) { return c.get() == node; });
    node->rowHint = static_cast<int>(it - siblings.begin());
    return node->rowHint;
}

QModelIndex NetTreeModel::indexOf(const Node* node) const
{
    if (!node || node == &root_)
        return {};
    return createIndex(rowOf(node), 0, const_cast<Node*>(node));
}

NetTreeModel::Node* NetTreeModel::nodeOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : nullptr;
}

QModelIndex NetTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    // Only column 0 exists; any other column, or a parent outside column 0, has no rows.
    if (column != 0 || row < 0 || (parent.isValid() && parent.column() != 0))
        return {};
    const Node* owner = parent.isValid() ? nodeOf(parent) : &root_;
    if (row >= static_cast<int>(owner->children.size()))
        return {};
    return createIndex(row, 0, owner->children[row].get());
}

QModelIndex NetTreeModel::parent(const QModelIndex& child) const
{
    const Node* node = nodeOf(child);
    // Top-level nodes hang under the hidden root, which views know as the invalid index.
    if (!node || node->parent == &root_)
        return {};
    return indexOf(node->parent);
}

int NetTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    const Node* owner = parent.isValid() ? nodeOf(parent) : &root_;
    return static_cast<int>(owner->children.size());
}

int NetTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant NetTreeModel::data(const QModelIndex& index, int role) const
{
    const Node* node = nodeOf(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return node->caption;
    case Qt::ToolTipRole:
        return node->tip.isEmpty() ? node->caption : node->tip;
    case Qt::DecorationRole:
        // An image outside the list, such as the default -1 or one given before setImages, shows
        // no picture.
        if (node->image >= 0 && node->image < static_cast<int>(images_.size()))
            return images_[node->image];
        return {};
    case ElementIdRole:
        return node->elementId;
    case ImageRole:
        return node->image;
    default:
        return {};
    }
}
