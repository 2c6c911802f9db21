#include "common/LCProjectDepth.h"

#include "common/LCXmlDocument.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// `levels` nested groups holding `bottom`, as a project file.
std::string groupsDown(int levels, const std::string& bottom)
{
    std::string xml = "<NetProject>";
    for (int i = 0; i < levels; ++i)
        xml += "<Group id='" + std::to_string(10 + i) + "' name='g'>";
    xml += bottom;
    for (int i = 0; i < levels; ++i)
        xml += "</Group>";
    return xml + "<Connections/></NetProject>";
}

// `levels` elements nested one in the other, each named `name`.
std::string nestedElements(int levels, const std::string& name)
{
    std::string xml;
    for (int i = 0; i < levels; ++i)
        xml += "<" + name + ">";
    for (int i = 0; i < levels; ++i)
        xml += "</" + name + ">";
    return xml;
}

} // namespace

// Levels are what a user counts: groups and devices. A monitor below the
// deepest device, its probe and its actions' parameters are no levels, so
// a device on the last level keeps its monitors; what a monitor holds may
// nest as deep again, counted from the monitor.
TEST(LCProjectDepth, CountsGroupsAndDevicesAndWhatAMonitorHolds)
{
    const std::string limit = LCProjectDepth::limitText();
    const std::string monitor = "<Monitor id='1' name='m'><Probe host='h'/><Action type='1'><message>x</message></Action></Monitor>";
    struct Case { const char* name; std::string xml; std::string fault; };
    const Case cases[] = {
        {"groups to the limit", groupsDown(100, ""), ""},
        {"a group beyond it", groupsDown(101, ""), "a group on level 101: " + limit},
        {"a device on the last level with its monitors", groupsDown(99, "<Device id='1' name='d'>" + monitor + "</Device>"), ""},
        {"a device beyond it", groupsDown(100, "<Device id='1' name='d'/>"), "a device on level 101: " + limit},
        {"a map node on the last level", groupsDown(100, "<Node id='1' xpos='0' ypos='0'/>"), ""},
        {"a monitor's contents to the limit", groupsDown(3, "<Device id='1'><Monitor id='2'>" + nestedElements(100, "x") + "</Monitor></Device>"), ""},
        {"a monitor's contents beyond it", groupsDown(3, "<Device id='1'><Monitor id='2'>" + nestedElements(101, "x") + "</Monitor></Device>"),
         "<x> 101 levels inside <Monitor>: " + limit},
        {"map lines beyond it", "<NetProject><Connections>" + nestedElements(101, "Connector") + "</Connections></NetProject>",
         "<Connector> 101 levels inside <Connections>: " + limit},
        {"100,000 levels inside a monitor", "<NetProject><Monitor id='2'>" + nestedElements(100000, "y") + "</Monitor></NetProject>",
         "<y> 101 levels inside <Monitor>: " + limit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LCXmlDocument doc;
        doc.parse(c.xml);
        EXPECT_EQ(LCProjectDepth::fault(doc.root()), c.fault);
    }
    EXPECT_EQ(limit, "groups and devices nest at most 100 levels deep, and so do the elements inside a monitor");
}

TEST(LCProjectDepth, TheLevelOfAnElementIsItsGroupsAndDevices)
{
    LCXmlDocument doc;
    doc.parse(groupsDown(2, "<Device id='1'><Monitor id='2'><Probe/></Monitor></Device>"));
    const LCXmlElement device = doc.root().firstChild().firstChild().firstChild();
    ASSERT_EQ(device.name(), "Device");
    EXPECT_EQ(LCProjectDepth::levelOf(doc.root()), 0);
    EXPECT_EQ(LCProjectDepth::levelOf(device.parent()), 2);
    EXPECT_EQ(LCProjectDepth::levelOf(device), 3);
    EXPECT_EQ(LCProjectDepth::levelOf(device.firstChild().firstChild()), 3) << "a monitor's probe stands on its device's level";
}
