#include "common/LCXmlDocument.h"

#include "platform/AtomicFile.h"
#include "platform/Utf8.h"
#include "common/LCError.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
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

// Indentation beyond this many levels adds nothing a reader can follow.
// pugixml writes one indentation per level on every line, which made a file
// of deeply nested elements cost the square of its depth to write: below
// this level the elements are written on their ancestor's line instead.
constexpr int kMaxIndentLevels = 32;
// pugixml indents by one of these per level; the writer below turns them
// into blanks. The character cannot occur in a document's text: the reader
// refuses control characters and values hold stand-ins.
constexpr char kIndentMark = '\x01';
// The content of the stand-in that takes the place of what lies below the
// last indented level, and what pugixml writes around it.
constexpr char kDeepMark = '\x02';
constexpr std::string_view kDeepOpen = "<![CDATA[";
constexpr std::string_view kDeepClose = "]]>";

class IndentWriter final : public pugi::xml_writer
{
public:
    // `deep`: what each stand-in stands for, in document order.
    IndentWriter(std::string& out, const std::vector<std::string>& deep) : out_(out), deep_(deep) {}
    void write(const void* data, size_t size) override
    {
        const char* p = static_cast<const char*>(data);
        const char* end = p + size;
        while (p < end) {
            if (skip_ > 0) {
                --skip_;
                ++p;
                continue;
            }
            if (*p == kIndentMark) {
                ++levels_;
                ++p;
                continue;
            }
            if (levels_ > 0) {
                out_.append(static_cast<std::size_t>(std::min(levels_, kMaxIndentLevels)) * 2, ' ');
                levels_ = 0;
            }
            if (*p == kDeepMark && next_ < deep_.size() && out_.ends_with(kDeepOpen)) {
                out_.resize(out_.size() - kDeepOpen.size());
                out_ += deep_[next_++];
                skip_ = kDeepClose.size();
                ++p;
                continue;
            }
            const char* stop = p;
            while (stop < end && *stop != kIndentMark && *stop != kDeepMark)
                ++stop;
            if (stop == p)
                ++stop;  // a mark that is no stand-in
            out_.append(p, stop);
            p = stop;
        }
    }

private:
    std::string& out_;
    const std::vector<std::string>& deep_;
    std::size_t next_ = 0;
    std::size_t skip_ = 0;
    int levels_ = 0;  // marks seen since the last text
};

class StringWriter final : public pugi::xml_writer
{
public:
    explicit StringWriter(std::string& out) : out_(out) {}
    void write(const void* data, size_t size) override { out_.append(static_cast<const char*>(data), size); }

private:
    std::string& out_;
};

// Whether some element stands deeper than the indented levels.
bool deeperThanIndented(const pugi::xml_document& doc)
{
    std::vector<std::pair<pugi::xml_node, int>> todo{{doc, -1}};
    while (!todo.empty()) {
        const auto [n, level] = todo.back();
        todo.pop_back();
        if (level >= kMaxIndentLevels)
            return true;
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element)
                todo.emplace_back(c, level + 1);
    }
    return false;
}

// In a copy of the document: the content of every element on the last
// indented level, written unindented into `deep`, in its place a stand-in.
void standIn(pugi::xml_document& copy, std::vector<std::string>& deep)
{
    std::vector<std::pair<pugi::xml_node, int>> todo;
    for (pugi::xml_node c = copy.last_child(); c; c = c.previous_sibling())
        todo.emplace_back(c, 0);
    while (!todo.empty()) {
        auto [n, level] = todo.back();
        todo.pop_back();
        if (n.type() != pugi::node_element || !n.first_child())
            continue;
        if (level < kMaxIndentLevels) {
            for (pugi::xml_node c = n.last_child(); c; c = c.previous_sibling())
                todo.emplace_back(c, level + 1);
            continue;
        }
        std::string raw;
        StringWriter writer(raw);
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
            c.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
        deep.push_back(std::move(raw));
        while (n.first_child())
            n.remove_child(n.first_child());
        const char mark[] = {kDeepMark, '\0'};
        n.append_child(pugi::node_cdata).set_value(mark);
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
        options |= pugi::parse_comments | pugi::parse_pi | pugi::parse_doctype;
    const pugi::xml_parse_result r = impl_->doc.load_buffer(text.data(), text.size(), options, pugi::encoding_auto);
    try {
        // pugixml takes a NUL byte for the end of a text and then reports
        // whatever that cut left, which names nothing the reader can find.
        // (UTF-16 text holds NUL bytes of its own.)
        if (r.encoding == pugi::encoding_utf8 || r.encoding == pugi::encoding_latin1)
            if (const std::size_t nul = text.find('\0'); nul != std::string::npos)
                throw LCError("a NUL byte, which XML does not allow, at byte " + std::to_string(nul));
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
    std::vector<std::string> deep;
    const char indent[] = {kIndentMark, '\0'};
    if (!deeperThanIndented(impl_->doc)) {
        IndentWriter writer(out, deep);
        impl_->doc.save(writer, indent, pugi::format_indent, pugi::encoding_utf8);
        return out;
    }
    pugi::xml_document copy;
    copy.reset(impl_->doc);
    standIn(copy, deep);
    IndentWriter writer(out, deep);
    copy.save(writer, indent, pugi::format_indent, pugi::encoding_utf8);
    return out;
}

int LCXmlDocument::saveFile(const std::string& path, mode_t mode) const
{
    return platform::writeFileAtomically(path, toString(), mode);
}
