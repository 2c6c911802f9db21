/*
 * Wraps a raw pugixml node pointer as a light element handle: reading names, attributes and text,
 * walking among element children, and adding, copying, moving and removing children. Each method
 * checks the held pointer first; on a null one it does nothing, returns the empty handle, an empty
 * text or false. Values set through setAttribute and setText pass through toStored, and attributes
 * and text read back pass through fromStored, so control characters XML cannot hold survive a
 * round trip. nextElement skips text, comment and other nodes, so navigation only ever sees
 * elements.
 */
#include "common/LCXmlElement.h"

#include <pugixml.hpp>

namespace {

pugi::xml_node nodeOf(void* node)
{
    return pugi::xml_node(static_cast<pugi::xml_node_struct*>(node));
}

// The first element at or after `n` among its siblings, or the empty node when none follows;
// firstChild and nextSibling turn that into the empty handle.
pugi::xml_node nextElement(pugi::xml_node n)
{
    while (n && n.type() != pugi::node_element)
        n = n.next_sibling();
    return n;
}

// XML 1.0 has no form, not even a character reference, for the control
// characters other than tab, line feed and carriage return. In values they
// are written as stand-ins from the private-use area: control c as U+E000 + c
// (UTF-8 EE 80 80+c). A character of that range already in a value is
// written after the escape U+E000, so reading gives every value back as it
// was set.
bool forbiddenControl(unsigned char c)
{
    return c >= 0x01 && c < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

// The stand-in range at `at`: EE 80 80..9F; the offset in it, or -1.
int standInAt(const std::string& s, std::size_t at)
{
    if (at + 2 >= s.size() || static_cast<unsigned char>(s[at]) != 0xEE || static_cast<unsigned char>(s[at + 1]) != 0x80)
        return -1;
    const unsigned char last = static_cast<unsigned char>(s[at + 2]);
    return last >= 0x80 && last <= 0x9F ? last - 0x80 : -1;
}

void appendStandIn(std::string& out, int offset)
{
    out += '\xEE';
    out += '\x80';
    out += static_cast<char>(0x80 + offset);
}

std::string toStored(const std::string& value)
{
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        if (forbiddenControl(c)) {
            // Byte 0x07, for example, is written as EE 80 87.
            appendStandIn(out, c);
        } else if (const int k = standInAt(value, i); k >= 0) {
            appendStandIn(out, 0);
            appendStandIn(out, k);
            i += 2;
        } else {
            out += value[i];
        }
    }
    return out;
}

std::string fromStored(const std::string& stored)
{
    if (stored.find('\xEE') == std::string::npos)
        return stored;
    std::string out;
    out.reserve(stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const int k = standInAt(stored, i);
        // U+E000 followed by another character of the range is the escape, and it gives back that
        // second character. A lone U+E000 falls through and is copied byte by byte.
        if (k == 0 && standInAt(stored, i + 3) >= 0) {
            out.append(stored, i + 3, 3);  // an escaped character of the range
            i += 5;
        } else if (k > 0 && forbiddenControl(static_cast<unsigned char>(k))) {
            out += static_cast<char>(k);
            i += 2;
        } else {
            out += stored[i];
        }
    }
    return out;
}

bool nameStart(unsigned char c)
{
    // Every byte from 0x80 up is accepted, so any non-ASCII UTF-8 character passes without
    // checking which one it is.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

} // namespace

std::string LCXmlElement::name() const
{
    return node_ ? nodeOf(node_).name() : std::string();
}

bool LCXmlElement::hasAttribute(const std::string& name) const
{
    return node_ && nodeOf(node_).attribute(name.c_str());
}

std::string LCXmlElement::attribute(const std::string& name) const
{
    return node_ ? fromStored(nodeOf(node_).attribute(name.c_str()).value()) : std::string();
}

std::vector<std::pair<std::string, std::string>> LCXmlElement::attributes() const
{
    std::vector<std::pair<std::string, std::string>> list;
    if (!node_)
        return list;
    for (pugi::xml_attribute a = nodeOf(node_).first_attribute(); a; a = a.next_attribute())
        list.emplace_back(a.name(), fromStored(a.value()));
    return list;
}

std::string LCXmlElement::text() const
{
    std::string text;
    if (!node_)
        return text;
    // Only direct text and CDATA children are joined; text inside nested elements is left out.
    // Decoding happens once, after joining.
    for (pugi::xml_node c = nodeOf(node_).first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
            text += c.value();
    return fromStored(text);
}

LCXmlElement LCXmlElement::firstChild() const
{
    if (!node_)
        return {};
    return LCXmlElement(nextElement(nodeOf(node_).first_child()).internal_object());
}

LCXmlElement LCXmlElement::nextSibling() const
{
    if (!node_)
        return {};
    return LCXmlElement(nextElement(nodeOf(node_).next_sibling()).internal_object());
}

LCXmlElement LCXmlElement::parent() const
{
    if (!node_)
        return {};
    pugi::xml_node up = nodeOf(node_).parent();
    // The document element's parent is the document node, not an element, so the root returns the
    // empty handle.
    return up.type() == pugi::node_element ? LCXmlElement(up.internal_object()) : LCXmlElement();
}

std::vector<LCXmlElement> LCXmlElement::children() const
{
    std::vector<LCXmlElement> list;
    for (LCXmlElement c = firstChild(); c; c = c.nextSibling())
        list.push_back(c);
    return list;
}

LCXmlElement LCXmlElement::appendChild(const std::string& name)
{
    if (!node_)
        return {};
    return LCXmlElement(nodeOf(node_).append_child(name.c_str()).internal_object());
}

void LCXmlElement::setAttribute(const std::string& name, const std::string& value)
{
    if (node_)
        nodeOf(node_).append_attribute(name.c_str()).set_value(toStored(value).c_str());
}

void LCXmlElement::setText(const std::string& text)
{
    if (!node_)
        return;
    pugi::xml_node n = nodeOf(node_);
    // Child elements are removed as well as text, and empty text leaves the element with no
    // children at all.
    while (n.first_child())
        n.remove_child(n.first_child());
    if (!text.empty())
        n.append_child(pugi::node_pcdata).set_value(toStored(text).c_str());
}

void LCXmlElement::replaceAttribute(const std::string& name, const std::string& value)
{
    if (!node_)
        return;
    pugi::xml_node n = nodeOf(node_);
    pugi::xml_attribute a = n.attribute(name.c_str());
    if (!a)
        a = n.append_attribute(name.c_str());
    // An existing attribute keeps its place in the list and only its value changes; a missing one
    // is appended.
    a.set_value(value.c_str());
}

namespace {

// `before` must be an element child of `parent`; the empty handle means last.
bool placeable(pugi::xml_node parent, void* before)
{
    // Only a direct child of `parent` can serve as the insertion point; a handle under another
    // element makes the insert return the empty handle.
    return !before || nodeOf(before).parent() == parent;
}

} // namespace

LCXmlElement LCXmlElement::insertChild(const std::string& name, const LCXmlElement& before)
{
    if (!node_ || !placeable(nodeOf(node_), before.node_))
        return {};
    pugi::xml_node n = nodeOf(node_);
    pugi::xml_node made = before ? n.insert_child_before(name.c_str(), nodeOf(before.node_)) : n.append_child(name.c_str());
    return LCXmlElement(made.internal_object());
}

LCXmlElement LCXmlElement::insertCopy(const LCXmlElement& source, const LCXmlElement& before)
{
    if (!node_ || !source || !placeable(nodeOf(node_), before.node_))
        return {};
    pugi::xml_node n = nodeOf(node_);
    pugi::xml_node made = before ? n.insert_copy_before(nodeOf(source.node_), nodeOf(before.node_))
                                 : n.append_copy(nodeOf(source.node_));
    return LCXmlElement(made.internal_object());
}

bool LCXmlElement::removeChild(const LCXmlElement& child)
{
    if (!node_ || !child || nodeOf(child.node_).parent() != nodeOf(node_))
        return false;
    // pugixml frees a subtree by recursion, one frame per level: a deeply
    // nested one is taken apart from its leaves up first.
    const pugi::xml_node top = nodeOf(child.node_);
    pugi::xml_node at = top;
    for (;;) {
        // For a chain a > b > c, this removes c, then b, and stops once `top` (a) has no children;
        // top is then removed from this element.
        while (at.first_child())
            at = at.first_child();
        if (at == top)
            break;
        pugi::xml_node up = at.parent();
        up.remove_child(at);
        at = up;
    }
    return nodeOf(node_).remove_child(top);
}

bool LCXmlElement::moveChild(const LCXmlElement& element, const LCXmlElement& before)
{
    // Moving an ancestor of this element beneath it would make a cycle, and moving an element
    // before itself has no place to go.
    if (!node_ || !element || element.contains(*this) || element == before || !placeable(nodeOf(node_), before.node_))
        return false;
    // Both nodes must lie in the same document; otherwise the move is refused.
    if (nodeOf(element.node_).root() != nodeOf(node_).root())
        return false;
    pugi::xml_node n = nodeOf(node_);
    pugi::xml_node moved = before ? n.insert_move_before(nodeOf(element.node_), nodeOf(before.node_))
                                  : n.append_move(nodeOf(element.node_));
    return static_cast<bool>(moved);
}

bool LCXmlElement::contains(const LCXmlElement& other) const
{
    if (!node_)
        return false;
    // Walks up from `other`, so an element contains itself, and an empty `other` gives false.
    for (pugi::xml_node n = nodeOf(other.node_); n; n = n.parent())
        if (n.internal_object() == node_)
            return true;
    return false;
}

bool LCXmlElement::isValidName(const std::string& name)
{
    // "a-1" passes, while "1a" and "-a" fail at the first character.
    if (name.empty() || !nameStart(static_cast<unsigned char>(name[0])))
        return false;
    for (unsigned char c : name)
        if (!nameStart(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.')
            return false;
    return true;
}
