/*
 * Check marks live in a map keyed by element handle, where no entry means unchecked. set and adopt
 * push a mark down a subtree with setBelow, then call settle, which walks upward recomputing each
 * ancestor from its rows. forget drops the entries of a subtree before it leaves the document.
 * Rows are always taken with the copy-actions rules, so a device's monitors count below it
 * whatever tab is shown.
 */
#include "planwright/core/PWCheckMarks.h"

std::vector<LCXmlElement> PWCheckMarks::rows(const LCXmlElement& e) const
{
    return doc_.rowChildren(e, PWRowRules{PWTab::CopyActions, false});
}

PWCheck PWCheckMarks::state(const LCXmlElement& e) const
{
    const auto it = marks_.find(e.handle());
    return it == marks_.end() ? PWCheck::Unchecked : it->second;
}

void PWCheckMarks::mark(const LCXmlElement& e, PWCheck mark)
{
    // Unchecked is stored as absence, so the map only ever holds Checked and Mixed entries.
    if (mark == PWCheck::Unchecked)
        marks_.erase(e.handle());
    else
        marks_[e.handle()] = mark;
}

void PWCheckMarks::setBelow(const LCXmlElement& top, PWCheck mark)
{
    // Stacks of our own here and below: a file may nest groups deeper than
    // the program's stack would take.
    std::vector<LCXmlElement> todo{top};
    while (!todo.empty()) {
        const LCXmlElement e = todo.back();
        todo.pop_back();
        this->mark(e, mark);
        for (const LCXmlElement& c : rows(e))
            todo.push_back(c);
    }
}

void PWCheckMarks::set(const LCXmlElement& e, bool checked)
{
    if (!e)
        return;
    setBelow(e, checked ? PWCheck::Checked : PWCheck::Unchecked);
    // The element itself was just set, so settling starts at its parent.
    settle(e.parent());
}

void PWCheckMarks::adopt(const LCXmlElement& made)
{
    const LCXmlElement up = made.parent();
    if (state(up) == PWCheck::Checked)
        setBelow(made, PWCheck::Checked);
    else
        setBelow(made, PWCheck::Unchecked);
    settle(up);
}

void PWCheckMarks::settle(const LCXmlElement& parent)
{
    for (LCXmlElement a = parent; a; a = a.parent()) {
        const std::vector<LCXmlElement> children = rows(a);
        if (children.empty())
            continue;  // a row without rows keeps its own mark
        bool anyChecked = false;
        bool anyUnchecked = false;
        for (const LCXmlElement& c : children) {
            const PWCheck s = state(c);
            // A Mixed child sets both flags, so any parent with a Mixed row is Mixed as well.
            anyChecked |= s != PWCheck::Unchecked;
            anyUnchecked |= s != PWCheck::Checked;
            if (anyChecked && anyUnchecked)
                break;
        }
        const PWCheck was = state(a);
        const PWCheck now = anyChecked && anyUnchecked ? PWCheck::Mixed : anyChecked ? PWCheck::Checked : PWCheck::Unchecked;
        mark(a, now);
        // The rows above follow only from what changed here.
        if (was == now)
            break;
    }
}

void PWCheckMarks::forget(const LCXmlElement& top)
{
    std::vector<LCXmlElement> todo{top};
    while (!todo.empty()) {
        const LCXmlElement e = todo.back();
        todo.pop_back();
        // This walks every child rather than only rows, so marks on elements no tab shows are
        // dropped too.
        marks_.erase(e.handle());
        for (LCXmlElement c = e.firstChild(); c; c = c.nextSibling())
            todo.push_back(c);
    }
}
