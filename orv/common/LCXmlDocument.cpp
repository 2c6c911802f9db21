#include "common/LCXmlDocument.h"

#include "platform/AtomicFile.h"
#include "platform/Utf8.h"
#include "common/LCError.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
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

// The node after `n` in document order, children first; the empty node
// after the last. Walks without recursion, so deep nesting costs no stack.
pugi::xml_node nextInDocument(pugi::xml_node n)
{
    if (n.first_child())
        return n.first_child();
    while (n && !n.next_sibling())
        n = n.parent();
    return n ? n.next_sibling() : n;
}

// Tab, line feed and carriage return are the only control characters XML
// 1.0 allows; pugixml reads the others (raw or as "&#1;") and would write
// them back as a file no XML reader takes.
const char* controlIn(const char* s)
{
    for (; *s; ++s) {
        const unsigned char c = static_cast<unsigned char>(*s);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return s;
    }
    return nullptr;
}

std::string controlFault(const char* at, const std::string& place)
{
    char code[8];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(static_cast<unsigned char>(*at)));
    return std::string("the control character ") + code + ", which XML does not allow, " + place;
}

// What pugixml lets through but XML does not allow, and which would lose or
// mangle data if we read on: a second document element, an attribute given
// twice, text that is not UTF-8, control characters. Walks without
// recursion, so deep nesting costs no stack.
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
        if (const char* c = controlIn(n.value()))
            throw LCError(controlFault(c, where(n)));
        names.clear();
        for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
            if (!isUtf8(a.name()) || !isUtf8(a.value()))
                throw LCError("text that is not UTF-8 " + where(n));
            if (const char* c = controlIn(a.value()))
                throw LCError(controlFault(c, "in attribute \"" + std::string(a.name()) + "\" " + where(n)));
            names.emplace_back(a.name());
        }
        std::sort(names.begin(), names.end());
        const auto twice = std::adjacent_find(names.begin(), names.end());
        if (twice != names.end())
            throw LCError("attribute \"" + *twice + "\" given twice " + where(n));
        n = nextInDocument(n);
    }
}

// The references in a value as the file wrote them: "&#0;" would cut the
// value short where pugixml decodes it, and an entity of the document type
// ("&b;") would come back as the text "&amp;b;". Neither can be kept.
void checkReferences(const char* s, const std::string& place)
{
    for (const char* amp = std::strchr(s, '&'); amp; amp = std::strchr(amp + 1, '&')) {
        const char* semi = std::strchr(amp, ';');
        if (!semi)
            return;
        const std::string ref(amp, semi + 1);
        if (ref.size() > 2 && ref[1] == '#') {
            const bool hex = ref[2] == 'x';
            const std::string digits = ref.substr(hex ? 3 : 2, ref.size() - (hex ? 4 : 3));
            if (digits.empty() || digits.size() > 8 ||
                digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos)
                continue;  // not a reference; pugixml keeps it as text
            const unsigned long cp = std::stoul(digits, nullptr, hex ? 16 : 10);
            const bool allowed = cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
                                 (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
            if (!allowed)
                throw LCError("the character reference " + ref + ", which names no character XML allows, " + place);
            continue;
        }
        const std::string name = ref.substr(1, ref.size() - 2);
        if (name == "lt" || name == "gt" || name == "amp" || name == "apos" || name == "quot")
            continue;
        if (LCXmlElement::isValidName(name))
            throw LCError("the entity reference " + ref + ", which this program cannot expand, " + place);
    }
}

// The same text read again without decoding references, to look at them.
void checkReferences(const std::string& text, unsigned options)
{
    if (text.find('&') == std::string::npos)
        return;
    pugi::xml_document raw;
    if (!raw.load_buffer(text.data(), text.size(), options & ~pugi::parse_escapes, pugi::encoding_auto))
        return;
    pugi::xml_node n = raw.first_child();
    while (n) {
        if (n.type() == pugi::node_pcdata)
            checkReferences(n.value(), where(n));
        for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
            checkReferences(a.value(), "in attribute \"" + std::string(a.name()) + "\" " + where(n));
        n = nextInDocument(n);
    }
}

// Indentation beyond this many levels adds nothing a reader can follow,
// and two blanks per level would make a file of deeply nested elements grow
// with the square of its depth.
constexpr int kMaxIndentLevels = 32;
// pugixml indents by one of these per level; the writer below turns them
// into blanks, capped. The character cannot occur in a document's text:
// the reader refuses control characters and values hold stand-ins.
constexpr char kIndentMark = '\x01';

class CappedIndentWriter final : public pugi::xml_writer
{
public:
    explicit CappedIndentWriter(std::string& out) : out_(out) {}
    void write(const void* data, size_t size) override
    {
        const char* p = static_cast<const char*>(data);
        const char* end = p + size;
        while (p < end) {
            if (*p == kIndentMark) {
                const char* run = p;
                while (p < end && *p == kIndentMark)
                    ++p;
                levels_ += static_cast<int>(std::min<std::ptrdiff_t>(p - run, kMaxIndentLevels));
                continue;
            }
            if (levels_ > 0) {
                out_.append(static_cast<std::size_t>(std::min(levels_, kMaxIndentLevels)) * 2, ' ');
                levels_ = 0;
            }
            const char* mark = static_cast<const char*>(std::memchr(p, kIndentMark, static_cast<std::size_t>(end - p)));
            const char* stop = mark ? mark : end;
            out_.append(p, stop);
            p = stop;
        }
    }

private:
    std::string& out_;
    int levels_ = 0;  // marks seen since the last text, capped
};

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
        options |= pugi::parse_comments | pugi::parse_pi | pugi::parse_doctype;
    const pugi::xml_parse_result r = impl_->doc.load_buffer(text.data(), text.size(), options, pugi::encoding_auto);
    try {
        if (!r)
            throw LCError(std::string(r.description()) + " at byte " + std::to_string(r.offset));
        checkTree(impl_->doc);
        checkReferences(text, options);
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
    std::string out;
    CappedIndentWriter writer(out);
    const char indent[] = {kIndentMark, '\0'};
    impl_->doc.save(writer, indent, pugi::format_indent, pugi::encoding_utf8);
    return out;
}

int LCXmlDocument::saveFile(const std::string& path, mode_t mode) const
{
    return platform::writeFileAtomically(path, toString(), mode);
}
