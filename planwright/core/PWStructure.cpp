/*
 * Edits the project's structure directly on the document's XML elements: new top-level groups,
 * removal of rows, and the checks and moves of drag and drop. Every change marks the document
 * changed and tells the check marks (adopt, forget, settle) so they follow the new tree. canDrop
 * joins fitsRules, which says which element may go where, with depthFault, the nesting limit. drop
 * calls canDrop first, so a refused drop changes nothing. A new group's id comes from the
 * document's counter through takeIds.
 */
#include "planwright/core/PWStructure.h"

#include "common/LCProjectDepth.h"

#include <algorithm>
#include <unordered_set>

// Only the document element's direct children are scanned, and the caller's `equal` alone decides
// whether two names match.
bool PWStructure::groupNameExists(const std::string& name, const NameEqual& equal) const
{
    for (const LCXmlElement& c : doc_.root().children())
        if (c.name() == "Group" && equal(c.attribute("name"), name))
            return true;
    return false;
}

PWStructure::AddResult PWStructure::addGroup(const std::string& name, const NameEqual& equal, LCXmlElement* made)
{
    if (groupNameExists(name, equal))
        return NameExists;
    // When the counter would pass kMaxId, no id is given and nothing is inserted, so the document
    // stays as it was.
    const std::optional<std::int64_t> id = doc_.takeIds(1);
    if (!id)
        return NoId;
    // Inserting before the hidden child keeps "Connections" last.
    LCXmlElement group = doc_.root().insertChild("Group", doc_.hiddenChild());
    group.setAttribute("id", std::to_string(*id));
    group.setAttribute("name", name);
    group.setAttribute("groupType", "1");
    marks_.adopt(group);
    doc_.markChanged();
    if (made)
        *made = group;
    return Added;
}

void PWStructure::remove(const std::vector<LCXmlElement>& rows)
{
    // Linear in the rows: each looks up its own few ancestors among those
    // going, and every parent settles its marks once, after all are gone.
    const LCXmlElement root = doc_.root();
    const LCXmlElement hidden = doc_.hiddenChild();
    // Rows are keyed by their element's handle; the root and the hidden child are never put in the
    // set.
    std::unordered_set<const void*> going;
    for (const LCXmlElement& e : rows)
        if (e && e != root && e != hidden)
            going.insert(e.handle());
    const auto below = [&](const LCXmlElement& e) {
        for (LCXmlElement a = e.parent(); a; a = a.parent())
            if (going.count(a.handle()))
                return true;
        return false;
    };
    // With a group A and its child B both chosen, B's parent A is going, so only A is removed and
    // B goes with it.
    std::vector<LCXmlElement> tops;
    for (const LCXmlElement& e : rows)
        // A row below another one going goes with it.
        if (going.count(e.handle()) && !below(e))
            tops.push_back(e);
    std::vector<LCXmlElement> parents;
    // `seen` keeps each parent once, so each one settles only once.
    std::unordered_set<const void*> seen;
    for (const LCXmlElement& e : tops) {
        LCXmlElement up = e.parent();
        if (seen.insert(up.handle()).second)
            parents.push_back(up);
        marks_.forget(e);
        up.removeChild(e);
        doc_.markChanged();
    }
    // Settling waits until all removals are done, so each parent's marks see its final children.
    for (const LCXmlElement& p : parents)
        marks_.settle(p);
}

bool PWStructure::canDrag(const LCXmlElement& e) const
{
    return e && e != doc_.root();
}

bool PWStructure::canDrop(const std::vector<LCXmlElement>& dragged, const LCXmlElement& target, PWDropPlace place) const
{
    return fitsRules(dragged, target, place) && depthFault(dragged, target, place).empty();
}

std::string PWStructure::depthFault(const std::vector<LCXmlElement>& dragged, const LCXmlElement& target,
                                    PWDropPlace place) const
{
    if (!target)
        return {};
    // The rows will sit under the target for On, or under the target's parent for Above and Below;
    // a group dropped on a group at level L starts at L+1, and its subgroups start at L+2.
    const int above = LCProjectDepth::levelOf(place == PWDropPlace::On ? target : target.parent());
    // What a monitor holds keeps its depth wherever the monitor goes: only
    // groups and devices count.
    for (const LCXmlElement& e : dragged) {
        if (!LCProjectDepth::isLevel(e.name()))
            continue;
        // An explicit stack, so deep nesting cannot exhaust the call stack; only the first element
        // over the limit is reported.
        std::vector<std::pair<LCXmlElement, int>> todo{{e, above + 1}};
        while (!todo.empty()) {
            const auto [at, level] = todo.back();
            todo.pop_back();
            if (level > LCProjectDepth::kMaxLevels)
                return LCProjectDepth::levelFault(at.name(), level);
            for (LCXmlElement c = at.firstChild(); c; c = c.nextSibling())
                if (LCProjectDepth::isLevel(c.name()))
                    todo.emplace_back(c, level + 1);
        }
    }
    return {};
}

bool PWStructure::fitsRules(const std::vector<LCXmlElement>& dragged, const LCXmlElement& target, PWDropPlace place) const
{
    if (dragged.empty() || !target || target == doc_.hiddenChild())
        return false;
    const std::string onto = target.name();
    for (const LCXmlElement& e : dragged) {
        // Neither the row itself, nor its own parent, nor anything below it
        // (a group moved into its own subtree would vanish from the file).
        if (!canDrag(e) || e.contains(target) || e.parent() == target)
            return false;
        const std::string what = e.name();
        bool fits = false;
        if (place == PWDropPlace::On) {
            // A group may hold devices beside its groups: orv reads such a
            // group and writes its type as one that holds devices.
            fits = (what == "Device" && onto == "Group") || (what == "Monitor" && onto == "Device");
        } else {
            // Above and Below only beside an element of the same kind, such as a device beside a
            // device.
            fits = (what == "Device" || what == "Group" || what == "Monitor") && what == onto;
        }
        if (!fits)
            return false;
    }
    return true;
}

bool PWStructure::drop(const std::vector<LCXmlElement>& dragged, const LCXmlElement& target, PWDropPlace place)
{
    if (!canDrop(dragged, target, place))
        return false;
    // Kept before any move, because parent() gives the new parent afterwards.
    std::vector<LCXmlElement> oldParents;
    for (const LCXmlElement& e : dragged)
        oldParents.push_back(e.parent());

    LCXmlElement into = place == PWDropPlace::On ? target : target.parent();
    LCXmlElement before;
    if (place == PWDropPlace::Above) {
        before = target;
    } else if (place == PWDropPlace::Below) {
        // Take the first following sibling that is not itself dragged: with A,B,C,D, dragging B
        // and C below A gives D.
        before = target.nextSibling();
        while (before && std::find(dragged.begin(), dragged.end(), before) != dragged.end())
            before = before.nextSibling();
    }
    // Each row is moved before the same `before`, so the rows keep their given order.
    for (const LCXmlElement& e : dragged)
        into.moveChild(e, before);
    // A group that now holds a device gets groupType 1, the value addGroup gives new groups.
    if (place == PWDropPlace::On && target.name() == "Group")
        into.replaceAttribute("groupType", "1");

    for (const LCXmlElement& p : oldParents)
        marks_.settle(p);
    marks_.settle(into);
    doc_.markChanged();
    return true;
}
