// Puts groups and devices on a test model at a map position, below `parent`
// (the network root when null). The model refuses a group below a group of
// devices (a root that already holds devices is one): the test then fails,
// and the refused element is freed rather than left without an owner.
#pragma once

#include <string>

class LNDevice;
class LNGroup;
class LNTreeInterface;

LNGroup* placeGroup(LNTreeInterface& facade, const std::string& name, int x, int y, LNGroup* parent = nullptr);
LNDevice* placeDevice(LNTreeInterface& facade, const std::string& name, int x, int y, LNGroup* group = nullptr);
