/*
 * Tests PWStructure's drops, group additions and removals on a PWDocument that holds the project
 * written by writeOrvSample. Each test loads that sample into an Editor, edits it only through
 * PWStructure, and reads the result back from the document tree as a shape string. Where a test
 * saves the edited file, it passes the file to readWithOrv, and an empty problem there means that
 * loader accepted the file and built every group, device, node and monitor in it.
 */
#include "planwright/core/PWStructure.h"

#include "sample/OrvSample.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {

// Name comparison passed to addGroup: equal only when lengths match and every byte matches after
// tolower. The cast to unsigned char keeps tolower defined for bytes above 127.
bool caseBlind(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The structure as "id(children) ..." over groups, devices, nodes and monitors.
std::string shape(const LCXmlElement& e)
{
    std::string s;
    for (const LCXmlElement& c : e.children()) {
        // Skipping these leaves only the ids of groups, devices, nodes and monitors. In the
        // sample's "5(6(7 8) 9)", router 6 lists its monitors 7 and 8 but not their actions.
        if (c.name() == "Probe" || c.name() == "Action" || c.name() == "Connections")
            continue;
        // A space goes only between siblings; an element with no listed children gives its bare
        // id, with no "()".
        s += (s.empty() ? "" : " ") + c.attribute("id");
        const std::string inner = shape(c);
        if (!inner.empty())
            s += "(" + inner + ")";
    }
    return s;
}

// doc is declared before marks and edit, so it is built first; both of them hold on to the same
// document.
struct Editor
{
    explicit Editor(TempDir& dir)
    {
        writeOrvSample(dir.file("orv.xml"));
        std::string error;
        // A failed load is recorded with the loader's message, but the Editor is still built, so
        // later checks fail on an empty document rather than crash the run.
        EXPECT_TRUE(doc.load(dir.file("orv.xml"), error)) << error;
    }
    // Looks the id up anywhere below the root; a missing id gives an empty element.
    LCXmlElement e(int id) const { return byId(doc.root(), id); }

    PWDocument doc;
    PWCheckMarks marks{doc};
    PWStructure edit{doc, marks};
};

using O = OrvSample;

} // namespace

TEST(PWStructure, DropRulesAndMovesAsOrvReadsThem)
{
    // The sample's tree as loaded, checked again before every case.
    const std::string start = "5(6(7 8) 9) 10(11(12) 13 14)";
    struct Case {
        const char* name;
        std::vector<int> dragged;
        int target;
        PWDropPlace place;
        const char* after;  // empty: refused
    };
    // Worked case one: router 6, together with its monitors 7 and 8, leaves Site A and goes after
    // deep 12 inside Inner 11, giving 11(12 6(7 8)). On Site B it goes after node 14 instead.
    const Case cases[] = {
        {"device on a group of devices", {O::kRouter}, O::kInner, PWDropPlace::On, "5(9) 10(11(12 6(7 8)) 13 14)"},
        {"device on the group that holds it", {O::kRouter}, O::kSiteA, PWDropPlace::On, ""},
        // Refused once, though orv reads a group holding groups and devices.
        {"device on a group that holds groups", {O::kRouter}, O::kSiteB, PWDropPlace::On, "5(9) 10(11(12) 13 14 6(7 8))"},
        {"device on the root", {O::kRouter}, 0, PWDropPlace::On, ""},
        {"device on a device", {O::kRouter}, O::kSwitch, PWDropPlace::On, ""},
        {"device above a device elsewhere", {O::kSwitch}, O::kDeep, PWDropPlace::Above, "5(6(7 8)) 10(11(9 12) 13 14)"},
        {"device below a device elsewhere", {O::kSwitch}, O::kPrinter, PWDropPlace::Below, "5(6(7 8)) 10(11(12) 13 9 14)"},
        {"device below its last sibling", {O::kRouter}, O::kSwitch, PWDropPlace::Below, "5(9 6(7 8)) 10(11(12) 13 14)"},
        {"device below itself", {O::kRouter, O::kSwitch}, O::kSwitch, PWDropPlace::Below, ""},
        {"device above a group", {O::kRouter}, O::kSiteB, PWDropPlace::Above, ""},
        {"group above a group", {O::kSiteB}, O::kSiteA, PWDropPlace::Above, "10(11(12) 13 14) 5(6(7 8) 9)"},
        {"group below a sub-level group", {O::kSiteA}, O::kInner, PWDropPlace::Below, "10(11(12) 5(6(7 8) 9) 13 14)"},
        {"group on a group", {O::kSiteA}, O::kSiteB, PWDropPlace::On, ""},
        {"group into its own subtree", {O::kSiteB}, O::kInner, PWDropPlace::Below, ""},
        {"monitor on a device", {O::kTcp}, O::kPrinter, PWDropPlace::On, "5(6(7) 9) 10(11(12) 13(8) 14)"},
        {"monitor above a monitor", {O::kTcp}, O::kFtp, PWDropPlace::Above, "5(6(8 7) 9) 10(11(12) 13 14)"},
        {"monitor on a group", {O::kTcp}, O::kSiteA, PWDropPlace::On, ""},
        {"a device with a map node", {O::kPrinter, O::kNode}, O::kDeep, PWDropPlace::Above, ""},
        {"map node below a device", {O::kNode}, O::kDeep, PWDropPlace::Below, ""},
        {"nothing dragged", {}, O::kSiteA, PWDropPlace::Above, ""},
    };
    // Every case gets a fresh folder and a fresh Editor, so no case sees another case's move.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Editor ed(dir);
        ASSERT_EQ(shape(ed.doc.root()), start);
        std::vector<LCXmlElement> dragged;
        for (int id : c.dragged)
            dragged.push_back(ed.e(id));
        // A target of 0 stands for the document root.
        const LCXmlElement target = c.target ? ed.e(c.target) : ed.doc.root();
        // An empty expected shape marks a refused drop; only its first character is tested.
        const bool allowed = *c.after != 0;
        EXPECT_EQ(ed.edit.canDrop(dragged, target, c.place), allowed);
        // canDrop and drop must give the same answer, and a refused drop must leave the tree and
        // the changed flag untouched.
        EXPECT_EQ(ed.edit.drop(dragged, target, c.place), allowed);
        EXPECT_EQ(shape(ed.doc.root()), allowed ? c.after : start);
        EXPECT_EQ(ed.doc.isChanged(), allowed);
        // Connections stays the root's last child after any move, refused or not.
        EXPECT_EQ(ed.doc.root().children().back().name(), "Connections");
        if (!allowed)
            continue;
        ASSERT_EQ(ed.doc.save(dir.file("moved.xml")).error, 0);
        const OrvReading orv = readWithOrv(dir.file("moved.xml"));
        EXPECT_EQ(orv.problem, "");
    }
}

TEST(PWStructure, ADeviceDroppedOnAnEmptyGroupMakesItAGroupOfDevices)
{
    TempDir dir;
    Editor ed(dir);
    LCXmlElement made;
    ASSERT_EQ(ed.edit.addGroup("Empty", caseBlind, &made), PWStructure::Added);
    // addGroup gives a new group groupType "1", so setting it to "0" here lets the test see the
    // drop set it back.
    made.replaceAttribute("groupType", "0");
    ASSERT_TRUE(ed.edit.drop({ed.e(O::kSwitch)}, made, PWDropPlace::On));
    EXPECT_EQ(made.attribute("groupType"), "1");
    ASSERT_EQ(ed.doc.save(dir.file("moved.xml")).error, 0);
    EXPECT_EQ(readWithOrv(dir.file("moved.xml")).problem, "");
}

TEST(PWStructure, NewGroupsHaveUniqueTopLevelNamesAndStandBeforeConnections)
{
    TempDir dir;
    Editor ed(dir);
    EXPECT_EQ(ed.edit.addGroup("Foo", caseBlind), PWStructure::Added);
    // caseBlind makes "foo" clash with "Foo".
    EXPECT_EQ(ed.edit.addGroup("foo", caseBlind), PWStructure::NameExists);
    EXPECT_EQ(ed.edit.addGroup("INNER", caseBlind), PWStructure::Added) << "nested names do not count";
    EXPECT_EQ(ed.edit.addGroup("", caseBlind), PWStructure::Added) << "an empty name is a name";
    EXPECT_EQ(ed.edit.addGroup("", caseBlind), PWStructure::NameExists);
    const std::vector<LCXmlElement> top = ed.doc.root().children();
    // The two sample groups, the three added groups and Connections make six children. New ids
    // follow the sample's largest id, 14, so Foo gets 15 and INNER gets 16.
    ASSERT_EQ(top.size(), 6u);
    // Attribute order is checked too: id, name, then groupType.
    EXPECT_EQ(top[2].attributes(), (std::vector<std::pair<std::string, std::string>>{{"id", "15"}, {"name", "Foo"}, {"groupType", "1"}}));
    EXPECT_EQ(top[3].attribute("id"), "16");
    EXPECT_EQ(top[5].name(), "Connections");
    ASSERT_EQ(ed.doc.save(dir.file("groups.xml")).error, 0);
    const OrvReading orv = readWithOrv(dir.file("groups.xml"));
    EXPECT_EQ(orv.problem, "");

    std::string error;
    PWDocument bare;
    // The largest int is already taken as an id, so no next id exists; the group is refused and
    // nothing is added.
    ASSERT_TRUE(bare.loadText("<NetProject><Group id='2147483647' name='a'/></NetProject>", "p.xml", error));
    PWCheckMarks marks(bare);
    PWStructure edit(bare, marks);
    EXPECT_EQ(edit.addGroup("b", caseBlind), PWStructure::NoId);
    EXPECT_EQ(bare.root().children().size(), 1u);
    PWDocument none;
    ASSERT_TRUE(none.loadText("<NetProject><Group id='5' name='a'/></NetProject>", "p.xml", error));
    PWCheckMarks noMarks(none);
    PWStructure noEdit(none, noMarks);
    EXPECT_EQ(noEdit.addGroup("b", caseBlind), PWStructure::Added);
    EXPECT_EQ(none.root().children().back().attribute("name"), "b") << "without Connections a new group goes last";
}

TEST(PWStructure, RemovingAGroupTakesEverythingBelowIt)
{
    TempDir dir;
    Editor ed(dir);
    // Marking deep 12 alone leaves Site B with both marked and unmarked elements below it, so its
    // state is Mixed.
    ed.marks.set(ed.e(O::kDeep), true);
    // Router 6 is also listed even though it lies below Site A, which is removed in the same call.
    ed.edit.remove({ed.e(O::kSiteA), ed.e(O::kRouter)});
    EXPECT_EQ(shape(ed.doc.root()), "10(11(12) 13 14)");
    EXPECT_EQ(ed.marks.state(ed.e(O::kSiteB)), PWCheck::Mixed);
    // Removing the root and the hidden child is asked for but has no effect.
    ed.edit.remove({ed.doc.root(), ed.doc.hiddenChild()});
    EXPECT_EQ(shape(ed.doc.root()), "10(11(12) 13 14)") << "the root and the hidden element stay";
    ASSERT_EQ(ed.doc.save(dir.file("removed.xml")).error, 0);
    const std::string text = readFile(dir.file("removed.xml"));
    EXPECT_EQ(text.find("FTP"), std::string::npos);
    EXPECT_EQ(text.find("Restart"), std::string::npos) << "the monitors' actions went too";
    // The connector element naming router 6 stays in the file after its device is gone.
    EXPECT_NE(text.find("devId1=\"6\""), std::string::npos) << "connectors stay";
    const OrvReading orv = readWithOrv(dir.file("removed.xml"));
    EXPECT_EQ(orv.problem, "");
    EXPECT_TRUE(orv.orv->lines().size() == 1u) << "orv drops the line whose end is gone";
}

TEST(PWStructure, SiblingsDroppedBelowTheirLastSiblingKeepTheirOrder)
{
    PWDocument doc;
    std::string error;
    ASSERT_TRUE(doc.loadText("<NetProject><Group id='1'><Device id='2'/><Device id='3'/><Device id='4'/></Group>"
                             "<Group id='5'><Device id='6'/></Group><Connections/></NetProject>", "p.xml", error));
    PWCheckMarks marks(doc);
    PWStructure edit(doc, marks);
    // Dropping the siblings 2 and 3 below their last sibling 4 keeps them in order after it: 1(4 2
    // 3).
    ASSERT_TRUE(edit.drop({byId(doc.root(), 2), byId(doc.root(), 3)}, byId(doc.root(), 4), PWDropPlace::Below));
    EXPECT_EQ(shape(doc.root()), "1(4 2 3) 5(6)");
    ASSERT_TRUE(edit.drop({byId(doc.root(), 2), byId(doc.root(), 3)}, byId(doc.root(), 6), PWDropPlace::Above));
    EXPECT_EQ(shape(doc.root()), "1(4) 5(2 3 6)");
    // A top-level group dropped below another top-level group still stays ahead of Connections.
    ASSERT_TRUE(edit.drop({byId(doc.root(), 1)}, byId(doc.root(), 5), PWDropPlace::Below));
    EXPECT_EQ(shape(doc.root()), "5(2 3 6) 1(4)");
    EXPECT_EQ(doc.root().children().back().name(), "Connections");
}
