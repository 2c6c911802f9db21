/*
 * Checks that clearing an LNTree destroys its model objects monitor first and group last, with the
 * node before the device. It also checks that clear() resets the id counter and empties the
 * view-index map. Noting wraps each model type so that its destructor appends a tag to freed.
 */
#include "model/LNTree.h"

#include "model/LNDevice.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"
#include "model/LNNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> freed;

template <class Base>
struct Noting : Base
{
    template <class... A>
    Noting(const char* tag, A&&... args) : Base(std::forward<A>(args)...), tag_(tag) {}
    ~Noting() override { freed.push_back(tag_); }
    const char* tag_;
};

} // namespace

TEST(LNTree, ClearFreesMonitorsFirstAndGroupsLast)
{
    // The list is shared by the whole file, so it is emptied first to make the comparison see only
    // this tree's destructions.
    freed.clear();
    LNTree t;
    auto* g = new Noting<LNGroup>("group", 1, "G");
    auto* d = new Noting<LNDevice>("device", 2, g, "D", "10.0.0.1");
    auto gi = t.insert(LNTree::iterator(), g);
    auto di = t.append_child(gi, d);
    t.append_child(gi, new Noting<LNNode>("node", 3));
    t.append_child(di, new Noting<LNMonitor>("monitor", 4, d, "M", 1, 60));
    t.idCounter = 4;
    t.idToViewIndex[2] = 7;

    t.clear();

    EXPECT_EQ(freed, (std::vector<std::string>{"monitor", "node", "device", "group"}));
    EXPECT_EQ(t.size(), 0u);
    EXPECT_EQ(t.idCounter, 0);
    EXPECT_TRUE(t.idToViewIndex.empty());
}
