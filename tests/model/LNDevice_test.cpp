/*
 * Tests how LNDevice builds its UNC root and what a new device and a new node start with.
 */
#include "model/LNDevice.h"

#include "model/LNGroup.h"
#include "model/LNNode.h"

#include <gtest/gtest.h>

TEST(LNDevice, UncRoot)
{
    struct Case { const char* name; bool autoResolve; const char* host; const char* ip; const char* root; };
    // The root is two backslashes, then the host name when autoResolve is on or else the IP
    // address, then a backslash. An empty address gives only the two backslashes. A name whose
    // second character is a backslash is returned as it is, as "x\y" shows.
    const Case cases[] = {
        {"by address", false, "srv", "10.0.0.5", "\\\\10.0.0.5\\"},
        {"by host name even with an address", true, "srv", "10.0.0.5", "\\\\srv\\"},
        {"no address", false, "srv", "", "\\\\"},
        {"host name already a share root", true, "\\\\srv\\c$", "", "\\\\srv\\c$"},
        {"second character a backslash", false, "", "x\\y", "x\\y"},
        {"one character", false, "", "a", "\\\\a\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LNDevice d(0, nullptr, "", "");
        d.setAutoResolve(c.autoResolve);
        d.setHostName(c.host);
        d.setIpAddress(c.ip);
        EXPECT_EQ(d.uncRoot(), c.root);
    }
}

TEST(LNDevice, NewDeviceAndNode)
{
    LNGroup g(5, "G");
    LNDevice d(0, &g, "Router", "192.168.1.1");
    EXPECT_EQ(d.kind(), ElementDevice);
    EXPECT_EQ(d.parentGroup(), &g);
    EXPECT_EQ(d.caption(), "Router");
    EXPECT_EQ(d.ipAddress(), "192.168.1.1");
    EXPECT_EQ(d.cnnCount(), 0);
    EXPECT_FALSE(d.autoResolve());
    EXPECT_EQ(d.password(), "");

    // A node is built from an id alone and starts with empty name, caption and address and no
    // parent group.
    LNNode n(9);
    EXPECT_EQ(n.kind(), ElementNode);
    EXPECT_EQ(n.id(), 9);
    EXPECT_EQ(n.name(), "");
    EXPECT_EQ(n.caption(), "");
    EXPECT_EQ(n.ipAddress(), "");
    EXPECT_EQ(n.parentGroup(), nullptr);
}
