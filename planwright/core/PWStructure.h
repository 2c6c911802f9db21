// Editing the project's group structure (tab "Edit structure"): new
// top-level groups, removal of rows, and the drag-and-drop rules and moves,
// all made at once on the XML elements. GUI thread; owned by the window.
#pragma once

#include "planwright/core/PWCheckMarks.h"
#include "planwright/core/PWDocument.h"

#include <functional>
#include <string>
#include <vector>

enum class PWDropPlace { Above, Below, On };

class PWStructure
{
public:
    // How two group names compare: the window compares by the user's
    // locale, ignoring case.
    using NameEqual = std::function<bool(const std::string&, const std::string&)>;

    enum AddResult { Added, NameExists, NoId };

    PWStructure(PWDocument& doc, PWCheckMarks& marks) : doc_(doc), marks_(marks) {}

    // GroupNameExists: a top-level group of that name; nested groups do not count.
    bool groupNameExists(const std::string& name, const NameEqual& equal) const;
    // A new "Group" (id, name, groupType 1, in this order) just before the
    // hidden "Connections", or last without one. `made` receives it.
    AddResult addGroup(const std::string& name, const NameEqual& equal, LCXmlElement* made = nullptr);
    // Takes the rows' elements out with everything below them, in order.
    void remove(const std::vector<LCXmlElement>& rows);

    // A drag may start from any row but the root.
    bool canDrag(const LCXmlElement& e) const;
    // Whether the rows (siblings, in tree order) may be dropped there.
    bool canDrop(const std::vector<LCXmlElement>& dragged, const LCXmlElement& target, PWDropPlace place) const;
    // Why the drop would pass the nesting limit the project shares with
    // orv (LCProjectDepth), in its words; empty when it would not. A drop
    // that fits the rules but not the limit is refused by canDrop.
    std::string depthFault(const std::vector<LCXmlElement>& dragged, const LCXmlElement& target, PWDropPlace place) const;
    // Moves them; false, nothing changed, when canDrop refuses.
    bool drop(const std::vector<LCXmlElement>& dragged, const LCXmlElement& target, PWDropPlace place);

    // The rules alone, without the nesting limit.
    bool fitsRules(const std::vector<LCXmlElement>& dragged, const LCXmlElement& target, PWDropPlace place) const;

private:
    PWDocument& doc_;
    PWCheckMarks& marks_;
};
