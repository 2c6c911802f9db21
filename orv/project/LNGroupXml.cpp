/*
 * Writes a group's id, position, name, optional description and type, and reads all but the id
 * back through LNXmlValue's integer rules.
 */
#include "project/LNGroupXml.h"

#include "model/LNGroup.h"
#include "project/LNXmlValue.h"

#include <string>

LCXmlElement LNGroupXml::save(const LNGroup& group, LCXmlElement parent)
{
    // Checked before appendChild, so a root group adds no element at all.
    if (group.id() <= 4)
        return {};
    LCXmlElement e = parent.appendChild("Group");
    e.setAttribute("id", std::to_string(group.id()));
    e.setAttribute("xpos", std::to_string(group.xpos()));
    e.setAttribute("ypos", std::to_string(group.ypos()));
    e.setAttribute("name", group.name());
    if (!group.description().empty())
        e.setAttribute("descr", group.description());
    e.setAttribute("groupType", std::to_string(group.groupType()));
    return e;
}

void LNGroupXml::load(LNGroup& group, const LCXmlElement& e)
{
    // A missing coordinate gives 0; a present but unreadable one gives -1.
    group.setPosition(LNXmlValue::intAttribute(e, "xpos", 0), LNXmlValue::intAttribute(e, "ypos", 0));
    group.setName(e.attribute("name"));
    if (e.hasAttribute("descr"))
        group.setDescription(e.attribute("descr"));
    group.setGroupType(LNXmlValue::intAttribute(e, "groupType", 0));
}
