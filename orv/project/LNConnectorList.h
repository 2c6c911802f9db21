// The network map's lines in creation order (drawn, hit-tested and saved in
// it). Owns its connectors, deleting what leaves it unless taken off with
// takeOff. Owned by the map presenter; GUI thread only.
#pragma once

#include <cstddef>
#include <list>
#include <memory>

class LNConnector;
class LNElement;

class LNConnectorList
{
public:
    using const_iterator = std::list<LNConnector*>::const_iterator;

    LNConnectorList() = default;
    // Deletes every connector.
    ~LNConnectorList();
    LNConnectorList(const LNConnectorList&) = delete;
    LNConnectorList& operator=(const LNConnectorList&) = delete;

    // Takes ownership; the connector goes to the end. Null is ignored.
    void append(std::unique_ptr<LNConnector> connector);
    // Off the list and deleted; nothing for one not on it.
    void remove(LNConnector* connector);
    // Off the list and handed to the caller (null for one not on it).
    std::unique_ptr<LNConnector> takeOff(LNConnector* connector);
    // Deletes every connector and empties the list.
    void deleteAll();

    bool contains(const LNConnector* connector) const;
    std::size_t size() const { return list_.size(); }
    bool empty() const { return list_.empty(); }
    const_iterator begin() const { return list_.begin(); }
    const_iterator end() const { return list_.end(); }

private:
    std::list<LNConnector*> list_;
};
