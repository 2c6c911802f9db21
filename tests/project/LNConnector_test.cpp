/*
 * Tests that an LNConnector's ends sit 16 pixels right of and below each node's position. The end
 * points are cached until firstEndPoint recomputes them, selection switches the colour and pen
 * width, and saveXml writes the ids of the two nodes.
 */
#include "common/LCXmlDocument.h"
#include "project/LNConnector.h"
#include "model/LNDevice.h"
#include "model/LNNode.h"

#include <gtest/gtest.h>

TEST(LNConnector, EndsAtTheIconCentresAndLooksBySelection)
{
    LNDevice d(12, nullptr, "d", "");
    LNNode n(15);
    d.setPosition(100, 40);
    n.setPosition(10, 20);
    LNConnector c(&d, &n);
    // The first point is 100+16 by 40+16, and the second is 10+16 by 20+16.
    EXPECT_EQ(c.firstPoint(), (LNConnector::Point{116, 56}));
    EXPECT_EQ(c.secondPoint(), (LNConnector::Point{26, 36}));
    EXPECT_EQ(c.color(), LNConnector::kRed);
    EXPECT_EQ(c.penWidth(), 1);
    EXPECT_FALSE(c.selected());
    EXPECT_FALSE(c.marked());

    d.setPosition(200, 40);
    // Moving the device leaves firstPoint stale. firstEndPoint recomputes it to 216, and
    // firstPoint then returns the new value.
    EXPECT_EQ(c.firstPoint(), (LNConnector::Point{116, 56})) << "cached until recomputed";
    EXPECT_EQ(c.firstEndPoint(), (LNConnector::Point{216, 56}));
    EXPECT_EQ(c.firstPoint(), (LNConnector::Point{216, 56}));

    c.setSelected(true);
    EXPECT_EQ(c.color(), LNConnector::kBlue);
    EXPECT_EQ(c.penWidth(), 3);
    c.setSelected(false);
    EXPECT_EQ(c.color(), LNConnector::kRed);
    EXPECT_EQ(c.penWidth(), 1);

    LCXmlDocument doc;
    c.saveXml(doc.createRoot("Connections"));
    // 12 and 15 are the ids given to the device and node constructors.
    EXPECT_NE(doc.toString().find("<Connector devId1=\"12\" devId2=\"15\" />"), std::string::npos) << doc.toString();
}
