// A group of the project tree: the four root groups, the user's groups of
// groups or devices, and groups holding monitors directly. GUI thread only,
// but for name(), which the engine reads for its log lines (lock_, a leaf);
// owned by the tree facade.
#pragma once

#include "model/LNElement.h"

#include <mutex>
#include <string>

class LNGroup : public LNElement
{
public:
    LNGroup(int id, const std::string& name);

    std::string name() const;
    // Also remakes the map caption.
    void setName(const std::string& name);
    const std::string& caption() const { return caption_; }
    const std::string& description() const { return description_; }
    void setDescription(const std::string& text) { description_ = text; }

    // An LNGroupType; raised by the facade as children arrive.
    int groupType() const { return groupType_; }
    void setGroupType(int type) { groupType_ = type; }
    // Set when a group was inserted below this one; never cleared.
    bool hasSubgroups() const { return hasSubgroups_; }
    void setHasSubgroups(bool value) { hasSubgroups_ = value; }

private:
    mutable std::mutex lock_;  // guards name_
    std::string name_;
    std::string caption_;
    std::string description_;
    int groupType_ = GroupOfGroups;
    bool hasSubgroups_ = false;
};
