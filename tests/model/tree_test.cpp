/*
 * Exercises the generic tree container with string values. It covers top-level insertion,
 * pre-order iteration, erase and the iterator it returns, removing children, depth and parent, and
 * child iteration. It also covers conversion between the two iterator kinds and clear. Shape
 * builds one fixed two-level layout that each test makes fresh, and walk flattens a tree in
 * pre-order so it can be compared with an expected list.
 */
#include "model/tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Tree = tree<std::string>;

// Steps the pre-order iterator from begin() to end(), so every expected list below names parents
// before their children.
std::vector<std::string> walk(const Tree& t)
{
    std::vector<std::string> out;
    for (Tree::iterator it = t.begin(); it != t.end(); ++it)
        out.push_back(*it);
    return out;
}

// A small project shape: G with devices D1 (m1, m2) and D2 (m3, m4), then H.
struct Shape
{
    Shape()
    {
        // A default-constructed iterator as position appends at the top level, so G and H become
        // siblings in insertion order.
        g = t.insert(Tree::iterator(), "G");
        h = t.insert(Tree::iterator(), "H");
        d1 = t.append_child(g, "D1");
        t.append_child(d1, "m1");
        m2 = t.append_child(d1, "m2");
        d2 = t.append_child(g, "D2");
        m3 = t.append_child(d2, "m3");
        m4 = t.append_child(d2, "m4");
    }
    Tree t;
    Tree::iterator g, h, d1, d2, m2, m3, m4;
};

} // namespace

TEST(tree, NewTreeIsEmpty)
{
    Tree t;
    EXPECT_EQ(t.size(), 0u);
    EXPECT_TRUE(t.begin() == t.end());
    // Even on an empty tree end() is a non-empty iterator; only stepping past it yields an empty
    // one.
    EXPECT_FALSE(t.end().empty());
}

TEST(tree, InsertWithoutPositionAppendsAtTopLevel)
{
    Tree t;
    for (const char* v : {"a", "b", "c", "d"})
        t.insert(Tree::iterator(), v);
    EXPECT_EQ(walk(t), (std::vector<std::string>{"a", "b", "c", "d"}));
    // Before a given position.
    t.insert(t.begin(), "first");
    EXPECT_EQ(walk(t).front(), "first");
    for (Tree::iterator it = t.begin(); it != t.end(); ++it)
        EXPECT_EQ(t.depth(it), 0);
}

TEST(tree, PreOrderVisitsParentsBeforeChildren)
{
    Shape s;
    EXPECT_EQ(walk(s.t), (std::vector<std::string>{"G", "D1", "m1", "m2", "D2", "m3", "m4", "H"}));
    EXPECT_EQ(s.t.size(), 8u);
    Tree::iterator past = s.t.end();
    ++past;
    EXPECT_TRUE(past.empty());
}

TEST(tree, EraseReturnsWhatFollowsTheSubtree)
{
    // Each case names the Shape member to erase through a pointer-to-member, so every case starts
    // from a freshly built Shape.
    struct Case { const char* name; Tree::iterator Shape::*at; const char* next; std::vector<std::string> left; };
    const Case cases[] = {
        {"child with a next sibling", &Shape::m3, "m4", {"G", "D1", "m1", "m2", "D2", "m4", "H"}},
        {"last child climbs to the uncle", &Shape::m2, "D2", {"G", "D1", "m1", "D2", "m3", "m4", "H"}},
        {"deepest last climbs two levels", &Shape::m4, "H", {"G", "D1", "m1", "m2", "D2", "m3", "H"}},
        {"subtree with children", &Shape::d1, "D2", {"G", "D2", "m3", "m4", "H"}},
        {"top-level group", &Shape::g, "H", {"H"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shape s;
        Tree::iterator next = s.t.erase(s.*c.at);
        ASSERT_FALSE(next.empty());
        EXPECT_EQ(*next, c.next);
        EXPECT_EQ(walk(s.t), c.left);
    }
    Shape s;
    // Erasing the last top-level node returns end() itself, not an empty iterator.
    EXPECT_TRUE(s.t.erase(s.h) == s.t.end());
}

TEST(tree, EraseChildren)
{
    Shape s;
    s.t.erase_children(s.m3);  // a leaf: nothing changes
    EXPECT_EQ(s.t.size(), 8u);
    s.t.erase_children(s.g);
    EXPECT_EQ(walk(s.t), (std::vector<std::string>{"G", "H"}));
    EXPECT_TRUE(s.t.child_begin(s.g) == s.t.child_end(s.g));
    // The node itself still takes new children.
    s.t.append_child(s.g, "again");
    EXPECT_EQ(walk(s.t), (std::vector<std::string>{"G", "again", "H"}));
}

TEST(tree, DepthAndParent)
{
    Shape s;
    EXPECT_EQ(s.t.depth(s.g), 0);
    // m3 sits under D2, which sits under G, so its depth counts two levels; a top-level node's
    // parent is an empty iterator.
    EXPECT_EQ(s.t.depth(s.m3), 2);
    EXPECT_TRUE(s.t.parent(s.g).empty());
    EXPECT_EQ(*s.t.parent(s.m3), "D2");
}

TEST(tree, ChildIteration)
{
    Shape s;
    EXPECT_TRUE(s.t.child_begin(s.m2) == s.t.child_end(s.m2));
    std::vector<std::string> kids;
    for (Tree::child_iterator c = s.t.child_begin(s.g); c != s.t.child_end(s.g); ++c)
        kids.push_back(*c);
    EXPECT_EQ(kids, (std::vector<std::string>{"D1", "D2"}));

    // Back and forth between the two kinds of iterator.
    Tree::child_iterator c = s.t.child_begin(s.d2);
    EXPECT_EQ(*Tree::iterator::fromChildIterator(c), "m3");
    // fromChildIterator on a child end gives the pre-order node after the parent's whole subtree:
    // D1's ends at D2, G's at H, and leaf m2's at D2.
    EXPECT_EQ(*Tree::iterator::fromChildIterator(s.t.child_end(s.d1)), "D2");
    EXPECT_TRUE(Tree::iterator::fromChildIterator(s.t.child_end(s.g)) == s.h);
    EXPECT_EQ(*Tree::iterator::fromChildIterator(s.t.child_end(s.m2)), "D2");  // a leaf's children end after it
    // fromIterator converts the other way, so stepping from m3 walks its siblings until D2's child
    // end.
    Tree::child_iterator back = Tree::child_iterator::fromIterator(s.m3);
    ++back;
    EXPECT_EQ(*back, "m4");
    ++back;
    EXPECT_TRUE(back == s.t.child_end(s.d2));
}

TEST(tree, ClearLeavesAnEmptyTreeThatStillWorks)
{
    Shape s;
    s.t.clear();
    EXPECT_EQ(s.t.size(), 0u);
    EXPECT_TRUE(s.t.begin() == s.t.end());
    s.t.insert(Tree::iterator(), "new");
    EXPECT_EQ(walk(s.t), std::vector<std::string>{"new"});
}
