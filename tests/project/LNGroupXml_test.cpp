/*
 * Checks the Group element's XML form. The root groups, ids 1 to 4, are never written, and save
 * returns false for them. Any other group writes its id, position, name, a descr only when it is
 * not empty, and groupType. Loading fills in defaults for a Group that names only an id and a
 * name.
 */
#include "common/LCXmlDocument.h"
#include "model/LNGroup.h"
#include "project/LNGroupXml.h"

#include <gtest/gtest.h>

TEST(LNGroupXml, RootGroupsWriteNoElement)
{
    // Every root id is tried, each in a fresh document, so a root that wrote an element would show
    // as a child.
    for (int id : {1, 2, 3, 4}) {
        LNGroup g(id, "root");
        LCXmlDocument doc;
        EXPECT_FALSE(LNGroupXml::save(g, doc.createRoot("NetProject"))) << id;
        EXPECT_FALSE(doc.root().firstChild());
    }
}

TEST(LNGroupXml, WritesAndReadsItsAttributes)
{
    LNGroup g(5, "Servers");
    g.setPosition(14, 4);
    g.setGroupType(GroupOfDevices);
    LCXmlDocument doc;
    LNGroupXml::save(g, doc.createRoot("NetProject"));
    // The element ends straight after groupType="1" with no descr, because the description is
    // still empty here.
    EXPECT_NE(doc.toString().find("<Group id=\"5\" xpos=\"14\" ypos=\"4\" name=\"Servers\" groupType=\"1\" />"), std::string::npos)
        << "no descr while it is empty";
    g.setDescription("racks");
    LNGroupXml::save(g, doc.createRoot("NetProject"));
    EXPECT_NE(doc.toString().find("name=\"Servers\" descr=\"racks\" groupType=\"1\""), std::string::npos);

    LNGroup back(5, "");
    // The second save replaced the document element, so firstChild is the Group carrying descr.
    LNGroupXml::load(back, doc.root().firstChild());
    EXPECT_EQ(back.name(), "Servers");
    EXPECT_EQ(back.caption(), g.caption());
    EXPECT_EQ(back.description(), "racks");
    EXPECT_EQ(back.groupType(), GroupOfDevices);
    EXPECT_EQ(back.xpos(), 14);

    LCXmlDocument tool;
    tool.parse("<Group id='9' name='added by the tool'/>");
    LNGroup added(9, "");
    LNGroupXml::load(added, tool.root());
    // With no groupType a loaded group is a group of groups. With no position it stays at 0, which
    // later code treats as not yet placed.
    EXPECT_EQ(added.groupType(), GroupOfGroups);
    EXPECT_EQ(added.xpos(), 0) << "no position: not placed yet";
    EXPECT_EQ(added.description(), "");
}
