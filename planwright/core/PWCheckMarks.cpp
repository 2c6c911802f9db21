#include "planwright/core/PWCheckMarks.h"

std::vector<LCXmlElement> PWCheckMarks::rows(const LCXmlElement& e) const
{
    return doc_.rowChildren(e, PWRowRules{PWTab::CopyActions, false});
}

PWCheck PWCheckMarks::state(const LCXmlElement& e) const
{
    const auto it = marks_.find(e);
    return it == marks_.end() ? PWCheck::Unchecked : it->second;
}

void PWCheckMarks::setBelow(const LCXmlElement& e, PWCheck mark)
{
    if (mark == PWCheck::Unchecked)
        marks_.erase(e);
    else
        marks_[e] = mark;
    for (const LCXmlElement& c : rows(e))
        setBelow(c, mark);
}

void PWCheckMarks::set(const LCXmlElement& e, bool checked)
{
    if (!e)
        return;
    setBelow(e, checked ? PWCheck::Checked : PWCheck::Unchecked);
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
            anyChecked |= s != PWCheck::Unchecked;
            anyUnchecked |= s != PWCheck::Checked;
        }
        const PWCheck mark = anyChecked && anyUnchecked ? PWCheck::Mixed : anyChecked ? PWCheck::Checked : PWCheck::Unchecked;
        if (mark == PWCheck::Unchecked)
            marks_.erase(a);
        else
            marks_[a] = mark;
    }
}

void PWCheckMarks::forget(const LCXmlElement& e)
{
    marks_.erase(e);
    for (const LCXmlElement& c : e.children())
        forget(c);
}
