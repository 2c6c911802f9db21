// A connection point on the network map that connectors can end at: a device
// of its own kind with every device field at its default. GUI thread only;
// owned by the tree facade, which alone makes them.
#pragma once

#include "model/LNDevice.h"

class LNNode : public LNDevice
{
public:
    explicit LNNode(int id);
};
