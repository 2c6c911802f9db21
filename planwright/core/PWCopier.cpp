/*
 * Holds the copy command's state: the tab, the chosen source, and the names of its monitors or
 * actions with one check per item. chooseSource fills the list, and traverse walks the checked and
 * mixed rows of the tree. targets and canCopy build on that walk. copyToTargets copies the checked
 * items into each target and records them in a Result that undo can take back. Monitor copies take
 * fresh ids from the document and marks from PWCheckMarks; action copies take neither.
 */
#include "planwright/core/PWCopier.h"

#include <algorithm>

void PWCopier::reset()
{
    base_ = LCXmlElement();
    items_.clear();
    checks_.clear();
}

std::vector<LCXmlElement> PWCopier::listed(const LCXmlElement& e) const
{
    // A device lists its monitors only, so that item k is always the k-th
    // monitor it copies, whatever else a hand-edited file put there.
    const char* kind = tab_ == PWTab::CopyMonitors ? "Monitor" : "Action";
    std::vector<LCXmlElement> list;
    for (const LCXmlElement& c : e.children())
        if (c.name() == kind)
            list.push_back(c);
    return list;
}

void PWCopier::chooseSource(const LCXmlElement& e)
{
    // Resetting first means a choice that does not fit leaves no source and an empty list, not the
    // previous one.
    reset();
    const bool fits = (tab_ == PWTab::CopyMonitors && e.name() == "Device") ||
                      (tab_ == PWTab::CopyActions && e.name() == "Monitor");
    if (!e || !fits)
        return;
    base_ = e;
    for (const LCXmlElement& c : listed(e))
        items_.push_back(c.attribute("name"));
    // items_ and checks_ always have the same length here; setItemChecked ignores any index past
    // the end.
    checks_.assign(items_.size(), false);
}

void PWCopier::setItemChecked(std::size_t k, bool checked)
{
    if (k < checks_.size())
        checks_[k] = checked;
}

void PWCopier::setAllChecked(bool checked)
{
    checks_.assign(items_.size(), checked);
}

bool PWCopier::anyItemChecked() const
{
    return checkedCount() > 0;
}

int PWCopier::checkedCount() const
{
    int n = 0;
    for (bool c : checks_)
        n += c;
    return n;
}

bool PWCopier::isTarget(const LCXmlElement& e) const
{
    // A device whose monitors are partly checked (mixed) is a target too:
    // its row shows a mark.
    if (marks_.state(e) == PWCheck::Unchecked)
        return false;
    return (tab_ == PWTab::CopyMonitors && e.name() == "Device") || (tab_ == PWTab::CopyActions && e.name() == "Monitor");
}

bool PWCopier::canCopy() const
{
    // The walk stops at the first checked target, which may be the source itself; copyToTargets
    // later drops the source.
    if (!base_ || !anyItemChecked() || tab_ == PWTab::EditStructure)
        return false;
    return traverse([this](const LCXmlElement& e) { return isTarget(e) ? Stop : Continue; });
}

bool PWCopier::traverse(const Visitor& visitor) const
{
    const PWRowRules rules{tab_, false};
    // An explicit stack: a deep file must not exhaust ours.
    std::vector<LCXmlElement> stack{doc_.root()};
    while (!stack.empty()) {
        const LCXmlElement e = stack.back();
        stack.pop_back();
        // An unchecked row is passed over with everything below it. settle makes a parent Mixed
        // when any row below is checked, so checked rows are still reached.
        if (marks_.state(e) == PWCheck::Unchecked)
            continue;
        const Visit v = visitor(e);
        if (v == Stop)
            return true;
        if (v == SkipSubtree)
            continue;
        const std::vector<LCXmlElement> rows = doc_.rowChildren(e, rules);
        // Rows are pushed in reverse so the first row is popped first, giving pre-order in
        // document order.
        for (auto it = rows.rbegin(); it != rows.rend(); ++it)
            stack.push_back(*it);
    }
    return false;
}

std::vector<LCXmlElement> PWCopier::targets() const
{
    std::vector<LCXmlElement> list;
    traverse([&](const LCXmlElement& e) {
        if (isTarget(e))
            list.push_back(e);
        return Continue;
    });
    return list;
}

PWCopier::Result PWCopier::copyToTargets()
{
    Result r;
    r.nextIdBefore = doc_.nextId();
    r.changedBefore = doc_.isChanged();
    if (!base_ || tab_ == PWTab::EditStructure)
        return r;
    std::vector<LCXmlElement> list = targets();
    // The source is never a target of its own copies, even when its row is checked.
    std::erase(list, base_);
    // The targets are gathered before any copy is made, so a copy never
    // becomes a target of the same command.
    if (tab_ == PWTab::CopyMonitors) {
        // Each target takes one id per checked monitor. For example, 3 targets and 2 checked
        // monitors need 6 ids, refused when nextId + 5 would pass kMaxId. The int64 product avoids
        // int overflow.
        const std::int64_t needed = static_cast<std::int64_t>(list.size()) * checkedCount();
        if (needed > 0 && doc_.nextId() + needed - 1 > PWDocument::kMaxId) {
            r.refused = true;
            return r;
        }
    }
    for (const LCXmlElement& t : list) {
        r.copies += tab_ == PWTab::CopyMonitors ? copyMonitors(base_, t, &r.made) : copyActions(base_, t, &r.made);
        ++r.targets;
    }
    // A command that made no copy leaves the changed mark as it was.
    if (r.copies > 0)
        doc_.markChanged();
    return r;
}

void PWCopier::undo(const Result& r)
{
    std::vector<LCXmlElement> parents;
    // Copies are removed last first, and a copy that no longer has a parent is passed over. Each
    // distinct parent is settled once, after all removals, so its mark follows the rows that
    // remain.
    for (auto it = r.made.rbegin(); it != r.made.rend(); ++it) {
        LCXmlElement up = it->parent();
        if (!up)
            continue;
        marks_.forget(*it);
        up.removeChild(*it);
        if (std::find(parents.begin(), parents.end(), up) == parents.end())
            parents.push_back(up);
    }
    for (const LCXmlElement& p : parents)
        marks_.settle(p);
    doc_.restore(r.nextIdBefore, r.changedBefore);
}

int PWCopier::copyMonitors(const LCXmlElement& source, const LCXmlElement& target, std::vector<LCXmlElement>* madeList)
{
    const std::vector<LCXmlElement> monitors = listed(source);
    int made = 0;
    for (std::size_t k = 0; k < monitors.size(); ++k) {
        if (!itemChecked(k))
            continue;
        // takeIds(1) fails only when the counter would pass kMaxId. copyToTargets checks this
        // beforehand, but a direct call simply stops copying there.
        const std::optional<std::int64_t> id = doc_.takeIds(1);
        if (!id)
            break;
        LCXmlElement copy = LCXmlElement(target).insertCopy(monitors[k], LCXmlElement());
        copy.replaceAttribute("id", std::to_string(*id));
        for (LCXmlElement probe = copy.firstChild(); probe; probe = probe.nextSibling()) {
            if (probe.name() != "Probe")
                continue;
            if (!probe.attribute("computer").empty()) {
                const bool byAddress = target.attribute("autoResolve") == "0";
                probe.replaceAttribute("computer",
                                       "\\\\" + target.attribute(byAddress ? "ipAddress" : "hostname") + "\\");
            }
            break;
        }
        // adopt checks the copy when the target is checked, then settles the target.
        marks_.adopt(copy);
        if (madeList)
            madeList->push_back(copy);
        ++made;
    }
    return made;
}

int PWCopier::copyActions(const LCXmlElement& source, const LCXmlElement& target, std::vector<LCXmlElement>* madeList)
{
    const std::vector<LCXmlElement> actions = listed(source);
    int made = 0;
    for (std::size_t k = 0; k < actions.size(); ++k) {
        if (!itemChecked(k))
            continue;
        // No id is replaced and no mark is set on action copies, unlike monitor copies.
        const LCXmlElement copy = LCXmlElement(target).insertCopy(actions[k], LCXmlElement());
        if (madeList)
            madeList->push_back(copy);
        ++made;
    }
    return made;
}
