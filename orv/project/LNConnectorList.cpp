/*
 * Holds raw connector pointers that it owns: append releases a unique_ptr into the list, takeOff
 * finds one and hands it back as a unique_ptr, and remove drops what takeOff returns.
 */
#include "project/LNConnectorList.h"

#include "project/LNConnector.h"

#include <algorithm>

LNConnectorList::~LNConnectorList()
{
    deleteAll();
}

void LNConnectorList::append(std::unique_ptr<LNConnector> connector)
{
    if (connector)
        list_.push_back(connector.release());
}

void LNConnectorList::remove(LNConnector* connector)
{
    // The reset deletes only what takeOff found; a pointer not on the list gets null back, so
    // nothing is deleted.
    takeOff(connector).reset();
}

std::unique_ptr<LNConnector> LNConnectorList::takeOff(LNConnector* connector)
{
    const auto it = std::find(list_.begin(), list_.end(), connector);
    if (it == list_.end())
        return nullptr;
    list_.erase(it);
    return std::unique_ptr<LNConnector>(connector);
}

void LNConnectorList::deleteAll()
{
    // Swapped out first, so the list is already empty while its connectors are being deleted.
    std::list<LNConnector*> doomed;
    doomed.swap(list_);
    for (LNConnector* c : doomed)
        delete c;
}

bool LNConnectorList::contains(const LNConnector* connector) const
{
    return std::find(list_.begin(), list_.end(), connector) != list_.end();
}
