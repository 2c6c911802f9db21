#include "common/LCProjectDepth.h"

#include "common/LCXmlElement.h"

#include <utility>
#include <vector>

std::string LCProjectDepth::fault(const LCXmlElement& root)
{
    std::vector<std::pair<LCXmlElement, int>> todo;
    if (root)
        todo.emplace_back(root, 0);
    while (!todo.empty()) {
        const auto [e, depth] = todo.back();
        todo.pop_back();
        const std::string name = e.name();
        if (depth > kMaxDepth)
            return "<" + name + "> nested deeper than " + std::to_string(kMaxDepth) + " levels";
        if (name == "Monitor" || name == "Server" || name == "Connector")
            continue;
        // Children pushed last first, so that they come off in document order.
        const std::vector<LCXmlElement> children = e.children();
        for (auto c = children.rbegin(); c != children.rend(); ++c)
            todo.emplace_back(*c, depth + 1);
    }
    return {};
}
