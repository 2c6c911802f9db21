// The project file's "Group" element: writes a group and reads it back.
// Static; GUI thread (the group is the model's).
#pragma once

#include "common/LCXmlElement.h"

class LNGroup;

class LNGroupXml
{
public:
    // Appends "Group" to the parent and returns it; a root group (id 4 or
    // less) writes nothing and returns the empty handle, so that its
    // children go into the parent.
    static LCXmlElement save(const LNGroup& group, LCXmlElement parent);
    // Every attribute but the id; the caption follows from the name. A
    // missing position stays (0, 0), which the loader places on the map.
    static void load(LNGroup& group, const LCXmlElement& e);
};
