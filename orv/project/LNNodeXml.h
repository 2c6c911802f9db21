// The project file's "Node" element (a junction of map lines): id and
// position. Static; GUI thread. Only written here: the facade makes nodes,
// so the loader reads their attributes itself.
#pragma once

#include "common/LCXmlElement.h"

class LNNode;

class LNNodeXml
{
public:
    // Appends "Node" to the parent and returns it.
    static LCXmlElement save(const LNNode& node, LCXmlElement parent);
};
