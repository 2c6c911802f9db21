/*
 * Tests PWCheckMarks, the checked, mixed or unchecked marks kept for a PWDocument's rows. set()
 * marks a row and its whole subtree, and the rows above it follow from their children. adopt()
 * gives a newly inserted row its parent's mark only when that parent is checked. settle()
 * recomputes a parent after its children move or go, and forget() runs before a row is removed.
 * marksOf prints the whole tree as one string, so each step is checked by a single comparison.
 */
#include "planwright/core/PWCheckMarks.h"

#include "sample/OrvSample.h"

#include <gtest/gtest.h>

namespace {

// Searches depth-first from e for an element whose id attribute equals id, and returns a default
// element, which tests false, when none matches.
LCXmlElement byId(const LCXmlElement& e, const std::string& id)
{
    // e is tested before its children, so with duplicate ids the first one in document order wins.
    if (e.attribute("id") == id)
        return e;
    for (const LCXmlElement& c : e.children())
        if (LCXmlElement found = byId(c, id))
            return found;
    return {};
}

// Every row's mark in pre-order as "id:u/c/m".
std::string marksOf(const PWDocument& doc, const PWCheckMarks& marks)
{
    std::string s;
    // A std::function lets the lambda call itself. It walks the CopyActions rows, so monitors such
    // as 4 and 5 appear under their device 3.
    std::function<void(const LCXmlElement&)> walk = [&](const LCXmlElement& e) {
        const PWCheck c = marks.state(e);
        // The root has no id and prints as "root". Each entry ends in a space, which is why every
        // expected string has a trailing space.
        s += (e == doc.root() ? std::string("root") : e.attribute("id")) + ":" + (c == PWCheck::Checked ? "c" : c == PWCheck::Mixed ? "m" : "u") + " ";
        for (const LCXmlElement& r : doc.rowChildren(e, {PWTab::CopyActions, false}))
            walk(r);
    };
    walk(doc.root());
    return s;
}

} // namespace

TEST(PWCheckMarks, ARowTakesItsSubtreeAndTheRowsAboveFollow)
{
    PWDocument doc;
    std::string error;
    ASSERT_TRUE(doc.loadText("<NetProject><Group id='1'><Group id='2'><Device id='3'><Monitor id='4'/><Monitor id='5'/></Device></Group>"
                             "<Device id='6'/></Group><Node id='7'/><Connections/></NetProject>",
                             "p.xml", error));
    PWCheckMarks marks(doc);
    EXPECT_EQ(marksOf(doc, marks), "root:u 1:u 2:u 3:u 4:u 5:u 6:u 7:u ");
    marks.set(byId(doc.root(), "1"), true);
    // Root is mixed because row 7, outside group 1, stays unchecked.
    EXPECT_EQ(marksOf(doc, marks), "root:m 1:c 2:c 3:c 4:c 5:c 6:c 7:u ") << "rows never shown are checked too";
    marks.set(byId(doc.root(), "5"), false);
    // Device 3 now has one checked and one unchecked monitor, so it is mixed, and 2, 1 and the
    // root follow it; 6 keeps its mark.
    EXPECT_EQ(marksOf(doc, marks), "root:m 1:m 2:m 3:m 4:c 5:u 6:c 7:u ");
    marks.set(byId(doc.root(), "7"), true);
    marks.set(byId(doc.root(), "5"), true);
    // Once every row below the root is checked, the root reads checked too.
    EXPECT_EQ(marksOf(doc, marks), "root:c 1:c 2:c 3:c 4:c 5:c 6:c 7:c ");
    marks.set(doc.root(), false);
    // Unchecking the root clears the whole subtree, as checking group 1 filled it.
    EXPECT_EQ(marksOf(doc, marks), "root:u 1:u 2:u 3:u 4:u 5:u 6:u 7:u ");
}

TEST(PWCheckMarks, NewRowsFollowACheckedParentOnlyAndMarksNeverSpread)
{
    PWDocument doc;
    std::string error;
    ASSERT_TRUE(doc.loadText("<NetProject><Device id='1'><Monitor id='2'/><Monitor id='3'/></Device><Device id='4'><Monitor id='5'/></Device>"
                             "</NetProject>", "p.xml", error));
    PWCheckMarks marks(doc);
    LCXmlElement d1 = byId(doc.root(), "1");
    LCXmlElement d4 = byId(doc.root(), "4");
    marks.set(byId(doc.root(), "2"), true);
    marks.set(d4, true);
    // Checking monitor 2 leaves 3 unchecked, so device 1 is mixed; checking device 4 carries down
    // to its monitor 5.
    EXPECT_EQ(marksOf(doc, marks), "root:m 1:m 2:c 3:u 4:c 5:c ");

    LCXmlElement underMixed = d1.insertChild("Monitor", LCXmlElement());
    underMixed.setAttribute("id", "8");
    // Device 1 is mixed, so the new monitor 8 stays unchecked; under checked device 4, monitor 9
    // comes in checked and 4 stays checked.
    marks.adopt(underMixed);
    LCXmlElement underChecked = d4.insertChild("Monitor", LCXmlElement());
    underChecked.setAttribute("id", "9");
    marks.adopt(underChecked);
    EXPECT_EQ(marksOf(doc, marks), "root:m 1:m 2:c 3:u 8:u 4:c 5:c 9:c ");

    // A row moved keeps its own mark; its old and new parents follow.
    ASSERT_TRUE(d4.moveChild(byId(doc.root(), "3"), LCXmlElement()));
    // Both parents must be settled: 1 keeps 2 checked and 8 unchecked, which is mixed; 4 now holds
    // 5 and 9 checked and 3 unchecked, which is mixed.
    marks.settle(d1);
    marks.settle(d4);
    EXPECT_EQ(marksOf(doc, marks), "root:m 1:m 2:c 8:u 4:m 5:c 9:c 3:u ");

    const LCXmlElement gone = byId(doc.root(), "8");
    // forget runs while 8 is still in the tree. After removal only checked monitor 2 is left under
    // 1, so settle turns 1 checked.
    marks.forget(gone);
    d1.removeChild(gone);
    marks.settle(d1);
    EXPECT_EQ(marksOf(doc, marks), "root:m 1:c 2:c 4:m 5:c 9:c 3:u ");
    marks.clear();
    EXPECT_EQ(marksOf(doc, marks), "root:u 1:u 2:u 4:u 5:u 9:u 3:u ");
}

// 60,000 nested groups overflowed the stack when a row was checked and when
// rows were forgotten; files are now held to orv's limit of nesting.
TEST(PWCheckMarks, DeeplyNestedRowsAreMarkedSettledAndForgotten)
{
    PWDocument doc;
    std::string error;
    // The 99 nesting groups stay within the limit that the PWDocument tests accept, and hold the
    // devices 0 and -1.
    ASSERT_TRUE(doc.loadText(nestedGroups(99, "<Device id='0'/><Device id='-1'/>"), "/nowhere/p.xml", error)) << error;
    LCXmlElement bottom = doc.root();
    // Following firstChild reaches device 0, whose next sibling is device -1.
    while (bottom.firstChild())
        bottom = bottom.firstChild();
    ASSERT_EQ(bottom.attribute("id"), "0");

    PWCheckMarks marks(doc);
    marks.set(doc.root(), true);
    EXPECT_EQ(marks.state(bottom), PWCheck::Checked);
    // Device -1 stays checked, so each group from the bottom up to the root becomes mixed.
    marks.set(bottom, false);
    EXPECT_EQ(marks.state(doc.root()), PWCheck::Mixed) << "every row above the bottom follows";
    EXPECT_EQ(marks.state(doc.root().firstChild()), PWCheck::Mixed);
    const LCXmlElement top = doc.root().firstChild();
    // Forgetting the top group drops the marks of its whole subtree, so device -1 now reads
    // unchecked.
    marks.forget(top);
    EXPECT_EQ(marks.state(bottom.nextSibling()), PWCheck::Unchecked);
    LCXmlElement(doc.root()).removeChild(top);
    // With the top group gone, Connections is the root's first remaining child.
    EXPECT_EQ(doc.root().firstChild().name(), "Connections");
}
