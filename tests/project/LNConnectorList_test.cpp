/*
 * Tests that LNConnectorList keeps connectors in the order they were appended and owns them.
 * takeOff hands one back without deleting it, while remove and deleteAll leave its freeing to the
 * list. Under the sanitizer build, a leak or double delete would show up.
 */
#include "project/LNConnector.h"
#include "project/LNConnectorList.h"
#include "model/LNNode.h"

#include <gtest/gtest.h>

#include <memory>

// What the list deletes and what it hands out shows under the sanitizer
// build: a connector deleted twice or never is reported there.
TEST(LNConnectorList, KeepsCreationOrderAndOwnsWhatIsOnIt)
{
    LNNode a(5), b(6), c(7);
    auto list = std::make_unique<LNConnectorList>();
    list->append(std::make_unique<LNConnector>(&a, &b));
    list->append(std::make_unique<LNConnector>(&b, &c));
    list->append(std::make_unique<LNConnector>(&c, &a));
    // A null append is ignored, so the size stays 3.
    list->append(nullptr);
    ASSERT_EQ(list->size(), 3u);
    LNConnector* first = *list->begin();
    LNConnector* second = *std::next(list->begin());

    std::unique_ptr<LNConnector> taken = list->takeOff(first);
    EXPECT_EQ(taken.get(), first);
    EXPECT_FALSE(list->contains(first));
    // Taking off a connector that is not on the list gives an empty pointer.
    EXPECT_FALSE(list->takeOff(first)) << "no longer on the list";
    EXPECT_EQ(taken->second(), &b) << "taken off, not deleted";

    list->remove(second);
    EXPECT_FALSE(list->contains(second));
    EXPECT_EQ(list->size(), 1u);
    list->remove(second);
    EXPECT_EQ(list->size(), 1u) << "removing one that is not on the list does nothing";
    list->append(std::move(taken));
    EXPECT_EQ((*list->begin())->first(), &c) << "a connector put back comes last";
    EXPECT_EQ((*std::next(list->begin()))->first(), &a);

    list->deleteAll();
    EXPECT_TRUE(list->empty());
    // The connector left on the list at reset is freed by the list's destructor.
    list->append(std::make_unique<LNConnector>(&a, &b));
    list.reset();
}
