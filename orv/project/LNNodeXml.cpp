/*
 * Writes a map node as a "Node" element holding only its id and its position as decimal text.
 */
#include "project/LNNodeXml.h"

#include "model/LNNode.h"

#include <string>

LCXmlElement LNNodeXml::save(const LNNode& node, LCXmlElement parent)
{
    LCXmlElement e = parent.appendChild("Node");
    e.setAttribute("id", std::to_string(node.id()));
    e.setAttribute("xpos", std::to_string(node.xpos()));
    e.setAttribute("ypos", std::to_string(node.ypos()));
    return e;
}
