#include "common/LCXmlDocument.h"

#include "platform/AtomicFile.h"
#include "platform/Utf8.h"
#include "common/LCError.h"

#include <pugixml.hpp>

#include <algorithm>
#include <sstream>
#include <vector>

struct LCXmlDocument::Impl
{
    pugi::xml_document doc;
};

namespace {

// Whole sequences only: no overlong forms, no surrogates, nothing above
// U+10FFFF. A reader that trusted the declared encoding would otherwise pass
// bytes on that no later reader (nor the windows) can show or write back.
bool isUtf8(const char* s)
{
    return platform::isUtf8(s);
}

std::string where(const pugi::xml_node& n)
{
    pugi::xml_node e = n;
    while (e && e.type() != pugi::node_element)
        e = e.parent();
    if (!e)
        return "outside the document element";
    return std::string("in element <") + (isUtf8(e.name()) ? e.name() : "?") + ">";
}

// What pugixml lets through but XML does not allow, and which would lose or
// mangle data if we read on: a second document element, an attribute given
// twice, text that is not UTF-8. Walks without recursion, so deep nesting
// costs no stack.
void checkTree(const pugi::xml_document& doc)
{
    int elements = 0;
    for (pugi::xml_node c = doc.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element)
            ++elements;
    if (elements != 1)
        throw LCError("more than one document element");

    std::vector<std::string> names;
    pugi::xml_node n = doc.first_child();
    while (n) {
        if (!isUtf8(n.name()) || !isUtf8(n.value()))
            throw LCError("text that is not UTF-8 " + where(n));
        names.clear();
        for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
            if (!isUtf8(a.name()) || !isUtf8(a.value()))
                throw LCError("text that is not UTF-8 " + where(n));
            names.emplace_back(a.name());
        }
        std::sort(names.begin(), names.end());
        const auto twice = std::adjacent_find(names.begin(), names.end());
        if (twice != names.end())
            throw LCError("attribute \"" + *twice + "\" given twice " + where(n));

        if (n.first_child()) {
            n = n.first_child();
            continue;
        }
        while (n && !n.next_sibling())
            n = n.parent();
        if (n)
            n = n.next_sibling();
    }
}

} // namespace

LCXmlDocument::LCXmlDocument() : impl_(std::make_unique<Impl>()) {}

LCXmlDocument::~LCXmlDocument() = default;

void LCXmlDocument::parse(const std::string& text, Keep keep)
{
    // A value of blanks alone is kept when it is an element's only content
    // (an action parameter of spaces); blanks between elements are not.
    // Line ends in text are kept as they are: the writer cannot escape a
    // carriage return in text, so normalising it on reading would change
    // a value that went out and came back.
    unsigned options = (pugi::parse_default & ~pugi::parse_eol) | pugi::parse_declaration | pugi::parse_ws_pcdata_single;
    if (keep == Keep::Everything)
        options |= pugi::parse_comments | pugi::parse_pi;
    const pugi::xml_parse_result r = impl_->doc.load_buffer(text.data(), text.size(), options, pugi::encoding_auto);
    try {
        if (!r)
            throw LCError(std::string(r.description()) + " at byte " + std::to_string(r.offset));
        checkTree(impl_->doc);
    } catch (const LCError&) {
        impl_->doc.reset();
        throw;
    }
    // The text is held, and written, as UTF-8: a declaration that named
    // the file's own encoding (ISO-8859-1) would have the next reader
    // decode the written bytes a second time.
    for (pugi::xml_node n = impl_->doc.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_declaration)
            if (pugi::xml_attribute encoding = n.attribute("encoding"))
                encoding.set_value("UTF-8");
}

LCXmlElement LCXmlDocument::root() const
{
    return LCXmlElement(impl_->doc.document_element().internal_object());
}

LCXmlElement LCXmlDocument::createRoot(const std::string& name)
{
    impl_->doc.reset();
    pugi::xml_node decl = impl_->doc.append_child(pugi::node_declaration);
    decl.append_attribute("version").set_value("1.0");
    decl.append_attribute("encoding").set_value("UTF-8");
    return LCXmlElement(impl_->doc.append_child(name.c_str()).internal_object());
}

std::string LCXmlDocument::toString() const
{
    std::ostringstream out;
    impl_->doc.save(out, "  ", pugi::format_indent, pugi::encoding_utf8);
    return out.str();
}

int LCXmlDocument::saveFile(const std::string& path, mode_t mode) const
{
    return platform::writeFileAtomically(path, toString(), mode);
}
