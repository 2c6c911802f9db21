#include "common/LCProjectDepth.h"

#include "common/LCXmlElement.h"

#include <vector>

std::string LCProjectDepth::limitText()
{
    return "groups and devices nest at most " + std::to_string(kMaxLevels) +
           " levels deep, and so do the elements inside a monitor";
}

std::string LCProjectDepth::levelFault(const std::string& what, int level)
{
    std::string kind = what == "Device" ? "device" : what == "Group" ? "group" : "<" + what + ">";
    return (kind[0] == '<' ? "" : "a ") + kind + " on level " + std::to_string(level) + ": " + limitText();
}

std::string LCProjectDepth::fault(const LCXmlElement& root)
{
    struct Step
    {
        LCXmlElement e;
        int level;           // groups and devices down to here
        std::string holder;  // the element that is no level this one lies in (or is); empty outside one
        int inside;          // levels below the holder
    };
    std::vector<Step> todo;
    if (root)
        todo.push_back({root, 0, {}, 0});
    while (!todo.empty()) {
        const Step s = std::move(todo.back());
        todo.pop_back();
        if (s.level > kMaxLevels)
            return levelFault(s.e.name(), s.level);
        if (s.inside > kMaxLevels)
            return "<" + s.e.name() + "> " + std::to_string(s.inside) + " levels inside <" + s.holder + ">: " + limitText();
        // Children pushed last first, so that they come off in document order.
        const std::vector<LCXmlElement> children = s.e.children();
        for (auto c = children.rbegin(); c != children.rend(); ++c) {
            if (!s.holder.empty())
                todo.push_back({*c, s.level, s.holder, s.inside + 1});
            else if (const std::string name = c->name(); isLevel(name))
                todo.push_back({*c, s.level + 1, {}, 0});
            else
                todo.push_back({*c, s.level, name, 0});
        }
    }
    return {};
}

int LCProjectDepth::levelOf(const LCXmlElement& e)
{
    int level = 0;
    for (LCXmlElement a = e; a; a = a.parent())
        if (isLevel(a.name()))
            ++level;
    return level;
}
