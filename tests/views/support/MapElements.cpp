/*
 * Test helpers that add a group or device to a model through its facade. Each builds the element
 * with id 0, inserts it below the parent's entry or the root, and sets its map position only after
 * the model has accepted it.
 */
#include "support/MapElements.h"

#include "model/LNDevice.h"
#include "model/LNGroup.h"
#include "model/LNTreeInterface.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

LNTreeInterface::iterator below(LNTreeInterface& facade, LNGroup* parent)
{
    // A null parent means the root, looked up by id 1.
    return parent ? facade.find(parent) : facade.findById(1);
}

} // namespace

LNGroup* placeGroup(LNTreeInterface& facade, const std::string& name, int x, int y, LNGroup* parent)
{
    auto group = std::make_unique<LNGroup>(0, name);
    // The raw pointer is taken before the move, since ownership passes into the model.
    LNGroup* placed = group.get();
    // An empty result means the model refused; the test is marked failed and null returned.
    if (facade.insertGroup(std::move(group), below(facade, parent)).empty()) {
        ADD_FAILURE() << "the model refused group " << name;
        return nullptr;
    }
    placed->setPosition(x, y);
    return placed;
}

LNDevice* placeDevice(LNTreeInterface& facade, const std::string& name, int x, int y, LNGroup* group)
{
    auto device = std::make_unique<LNDevice>(0, group, name, "");
    LNDevice* placed = device.get();
    if (facade.insertDevice(std::move(device), below(facade, group)).empty()) {
        ADD_FAILURE() << "the model refused device " << name;
        return nullptr;
    }
    placed->setPosition(x, y);
    return placed;
}
