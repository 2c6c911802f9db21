#include "support/MapElements.h"

#include "model/LNDevice.h"
#include "model/LNGroup.h"
#include "model/LNTreeInterface.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

LNTreeInterface::iterator below(LNTreeInterface& facade, LNGroup* parent)
{
    return parent ? facade.find(parent) : facade.findById(1);
}

} // namespace

LNGroup* placeGroup(LNTreeInterface& facade, const std::string& name, int x, int y, LNGroup* parent)
{
    auto group = std::make_unique<LNGroup>(0, name);
    if (facade.insertGroup(group.get(), below(facade, parent)).empty()) {
        ADD_FAILURE() << "the model refused group " << name;
        return nullptr;
    }
    group->setPosition(x, y);
    return group.release();
}

LNDevice* placeDevice(LNTreeInterface& facade, const std::string& name, int x, int y, LNGroup* group)
{
    auto device = std::make_unique<LNDevice>(0, group, name, "");
    if (facade.insertDevice(device.get(), below(facade, group)).empty()) {
        ADD_FAILURE() << "the model refused device " << name;
        return nullptr;
    }
    device->setPosition(x, y);
    return device.release();
}
