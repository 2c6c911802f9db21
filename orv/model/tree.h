// A generic n-ary tree of values with pre-order and child iterators; the
// model keeps its elements in one (LNTree). Owns its nodes, never its values.
// No lock: one thread changes it (the GUI thread); readers on other threads
// may walk it only while it does not change.
#pragma once

#include <ace/Assert.h>

#include <cstddef>

template <class T>
struct tree_node_
{
    tree_node_* parent = nullptr;
    tree_node_* first_child = nullptr;
    tree_node_* last_child = nullptr;
    tree_node_* prev_sibling = nullptr;
    tree_node_* next_sibling = nullptr;
    T data{};
};

template <class T>
class tree
{
public:
    using node = tree_node_<T>;
    class child_iterator;

    // Pre-order position. The empty iterator (null node) means "no position"
    // and differs from end(), which stands on the foot sentinel.
    class iterator
    {
    public:
        iterator() = default;
        explicit iterator(node* n) : node_(n) {}

        T& operator*() const { return node_->data; }
        bool operator==(const iterator& other) const { return node_ == other.node_; }
        bool operator!=(const iterator& other) const { return node_ != other.node_; }
        bool empty() const { return node_ == nullptr; }

        // Parents before children, siblings in chain order; from the last
        // node to end(), and from end() to the empty iterator.
        iterator& operator++()
        {
            ACE_ASSERT(node_ != nullptr);
            if (!skip_ && node_->first_child) {
                node_ = node_->first_child;
                return *this;
            }
            skip_ = false;
            while (!node_->next_sibling) {
                node_ = node_->parent;
                if (!node_)
                    return *this;
            }
            node_ = node_->next_sibling;
            return *this;
        }
        // The next step passes over this node's children.
        void skip_children() { skip_ = true; }

        static iterator fromChildIterator(const child_iterator& c)
        {
            if (c.node_)
                return iterator(c.node_);
            // The end of a child walk: the position after the parent's subtree.
            iterator it(c.parent_ ? (c.parent_->last_child ? c.parent_->last_child : c.parent_) : nullptr);
            if (it.empty())
                return it;
            it.skip_children();
            ++it;
            return it;
        }

        node* node_ = nullptr;
        bool skip_ = false;
    };

    // Walks the children of one node; ends on the null node.
    class child_iterator
    {
    public:
        child_iterator() = default;
        explicit child_iterator(node* n) : node_(n), parent_(n ? n->parent : nullptr) {}
        child_iterator(node* n, node* parent) : node_(n), parent_(parent) {}

        T& operator*() const { return node_->data; }
        bool operator==(const child_iterator& other) const { return node_ == other.node_; }
        bool operator!=(const child_iterator& other) const { return node_ != other.node_; }

        child_iterator& operator++()
        {
            if (node_)
                node_ = node_->next_sibling;
            return *this;
        }
        void skip_children() { skip_ = true; }

        static child_iterator fromIterator(const iterator& it) { return child_iterator(it.node_); }

        node* node_ = nullptr;
        bool skip_ = false;
        node* parent_ = nullptr;
    };

    tree()
    {
        head = new node;
        feet = new node;
        head->next_sibling = feet;
        feet->prev_sibling = head;
    }
    virtual ~tree()
    {
        clear();
        delete head;
        delete feet;
    }
    tree(const tree&) = delete;
    tree& operator=(const tree&) = delete;

    iterator begin() const { return iterator(head->next_sibling); }
    iterator end() const { return iterator(feet); }

    // A new node before the position; the empty position appends at the top level.
    iterator insert(iterator position, const T& value)
    {
        node* p = position.node_ ? position.node_ : feet;
        node* n = new node;
        n->data = value;
        n->parent = p->parent;
        n->next_sibling = p;
        n->prev_sibling = p->prev_sibling;
        p->prev_sibling = n;
        if (n->prev_sibling)
            n->prev_sibling->next_sibling = n;
        else if (n->parent)
            n->parent->first_child = n;
        return iterator(n);
    }

    iterator append_child(iterator position, const T& value)
    {
        ACE_ASSERT(position.node_ != head);
        ACE_ASSERT(position.node_ != nullptr);
        node* p = position.node_;
        node* n = new node;
        n->data = value;
        n->parent = p;
        n->prev_sibling = p->last_child;
        if (p->last_child)
            p->last_child->next_sibling = n;
        else
            p->first_child = n;
        p->last_child = n;
        return iterator(n);
    }

    // Removes the node and its subtree; returns the position that followed them.
    iterator erase(iterator position)
    {
        node* cur = position.node_;
        ACE_ASSERT(cur != head);
        ACE_ASSERT(cur != nullptr);
        iterator result = position;
        result.skip_children();
        ++result;
        erase_children(position);
        if (cur->prev_sibling)
            cur->prev_sibling->next_sibling = cur->next_sibling;
        else
            cur->parent->first_child = cur->next_sibling;
        if (cur->next_sibling)
            cur->next_sibling->prev_sibling = cur->prev_sibling;
        else
            cur->parent->last_child = cur->prev_sibling;
        delete cur;
        return result;
    }

    void erase_children(iterator position)
    {
        if (!position.node_)
            return;
        freeChildren(position.node_);
        position.node_->first_child = nullptr;
        position.node_->last_child = nullptr;
    }

    void clear()
    {
        while (head->next_sibling != feet)
            erase(iterator(head->next_sibling));
    }

    std::size_t size() const
    {
        std::size_t n = 0;
        for (iterator it = begin(); it != end(); ++it)
            ++n;
        return n;
    }

    int depth(iterator position) const
    {
        ACE_ASSERT(position.node_ != nullptr);
        int d = 0;
        for (node* p = position.node_->parent; p; p = p->parent)
            ++d;
        return d;
    }

    // The empty iterator for a top-level node.
    iterator parent(iterator position) const
    {
        ACE_ASSERT(position.node_ != nullptr);
        return iterator(position.node_->parent);
    }

    child_iterator child_begin(iterator position) const
    {
        ACE_ASSERT(position.node_ != nullptr);
        return child_iterator(position.node_->first_child, position.node_);
    }
    child_iterator child_end(iterator position) const { return child_iterator(nullptr, position.node_); }

protected:
    node* head;
    node* feet;

private:
    // Iterative over siblings, recursive only in depth, which the model
    // keeps shallow (groups, devices, monitors).
    static void freeChildren(node* parent)
    {
        node* child = parent->first_child;
        while (child) {
            node* next = child->next_sibling;
            freeChildren(child);
            delete child;
            child = next;
        }
    }
};
