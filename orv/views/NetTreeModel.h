// The rows of the main window's project tree (groups and devices) as Qt's
// item views read them. It holds its own copy of what each node shows
// (caption, image, element id) and never touches the model's elements: the
// tree presenter fills and changes it. GUI thread only; owned by the
// presenter's tree view.
//
// Finds a node by element id through an index and a node's row through a
// remembered position, so the engine's messages cost no walk over the tree.
#pragma once

#include <QAbstractItemModel>
#include <QIcon>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class NetTreeModel final : public QAbstractItemModel
{
    Q_OBJECT
public:
    // Qt::UserRole: the element id of a node.
    static constexpr int ElementIdRole = Qt::UserRole;
    static constexpr int ImageRole = Qt::UserRole + 1;

    struct Node
    {
        int elementId = 0;
        QString caption;
        // The row's tooltip where it says more than the caption (a name the
        // caption cuts at a line break); empty: the caption.
        QString tip;
        int image = -1;
        Node* parent = nullptr;
        std::vector<std::unique_ptr<Node>> children;
        // Where the node was last found among its siblings; checked before use.
        mutable int rowHint = 0;
    };

    explicit NetTreeModel(QObject* parent = nullptr);
    ~NetTreeModel() override;

    // The pictures by image index (the tree's image list).
    void setImages(std::vector<QIcon> images);

    void clear();
    // Empties the model, runs `fill` (which appends the nodes) and tells the
    // views once, as one reset, instead of node by node.
    void refill(const std::function<void()>& fill);
    // Appends a node below the parent (null: a top-level node).
    Node* append(Node* parent, int elementId, const QString& caption, int image, const QString& tip = {});
    // Removes the node and everything below it.
    void remove(Node* node);
    void setCaption(Node* node, const QString& caption, const QString& tip = {});
    void setImage(Node* node, int image);
    // The views draw the node again.
    void redraw(const Node* node);
    // The first node made for the element (in pre-order after a refill);
    // null for none.
    Node* nodeOfElement(int elementId) const;
    // The children of the node, and theirs, ordered by caption with `before`
    // (a stable sort: equal captions keep their order). Views keep their
    // current and selected nodes.
    void sortBelow(Node* node, const std::function<bool(const QString&, const QString&)>& before);

    // Every node in the order a fully expanded tree shows them (pre-order):
    // a node's position here is its absolute index.
    std::vector<Node*> nodesInOrder() const;
    Node* nodeAt(int absoluteIndex) const;
    int absoluteIndexOf(const Node* node) const;
    int nodeCount() const;
    const std::vector<std::unique_ptr<Node>>& topLevel() const { return root_.children; }

    QModelIndex indexOf(const Node* node) const;
    Node* nodeOf(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    static int rowOf(const Node* node);
    void forget(const Node* node);

    Node root_;
    std::unordered_map<int, Node*> byElement_;
    bool refilling_ = false;
    std::vector<QIcon> images_;
};
