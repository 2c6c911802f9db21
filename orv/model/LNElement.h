// Base of the project's elements (groups, devices, map nodes, monitors): id,
// kind and map position. Owned by the tree facade once inserted; made, edited
// and deleted on the GUI thread. The id is set before an element is handed to
// other threads and does not change after, so they may read it.
#pragma once

#include "model/LNEnums.h"

class LNElement
{
public:
    virtual ~LNElement() = default;
    LNElement(const LNElement&) = delete;
    LNElement& operator=(const LNElement&) = delete;

    int id() const { return id_; }
    void setId(int id) { id_ = id; }
    // An LNElementKind, fixed by the concrete class.
    int kind() const { return kind_; }

    // Map position in pixels; (0, 0) means not placed yet.
    int xpos() const { return xpos_; }
    int ypos() const { return ypos_; }
    void setPosition(int x, int y)
    {
        xpos_ = x;
        ypos_ = y;
    }
    bool selected() const { return selected_; }
    void setSelected(bool selected) { selected_ = selected; }

protected:
    LNElement(int id, int kind) : id_(id), kind_(kind) {}

private:
    int id_ = 0;
    const int kind_;
    int xpos_ = 0;
    int ypos_ = 0;
    bool selected_ = false;
};

// The id of the network root, the first of the tree's four root groups.
inline constexpr int kNetworkRootId = 1;

// Whether `element` is there and of the LNElementKind `kind`.
inline bool isElementKind(const LNElement* element, int kind)
{
    return element && element->kind() == kind;
}
