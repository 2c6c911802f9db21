// The project's tree of elements, with the id counter and the tree view's
// row index of each element. Owned by the tree facade (LNTreeInterface),
// which alone changes it, on the GUI thread. Owns no element except through
// clear() and its destructor, which delete every element in the tree.
#pragma once

#include "model/tree.h"

#include <map>

class LNElement;

class LNTree : public tree<LNElement*>
{
public:
    LNTree() = default;
    ~LNTree() override;

    // Deletes every element (monitors first, then map nodes, devices and
    // groups, so nothing is freed before what points at it), empties the
    // tree and the index, and resets the counter.
    void clear();

    // Element id -> absolute row of its node in the window's tree view;
    // filled by the tree presenter. A lookup of a missing id adds it with 0.
    std::map<int, int> idToViewIndex;
    // The same map under the name the window's code uses.
    std::map<int, int>& nodeIndex() { return idToViewIndex; }
    // The last element id handed out.
    int idCounter = 0;
};
