// A handle (copy freely) on one element of an LCXmlDocument, to read and
// build; valid while its document lives, on that document's thread. The
// empty handle reads as nothing and ignores changes. Values (attributes and
// text) hold any UTF-8 text: control characters that XML 1.0 cannot carry
// are written as private-use stand-ins and read back as they were set.
#pragma once

#include <string>
#include <utility>
#include <vector>

class LCXmlElement
{
public:
    LCXmlElement() = default;

    explicit operator bool() const { return node_ != nullptr; }
    bool operator==(const LCXmlElement& other) const { return node_ == other.node_; }

    std::string name() const;

    bool hasAttribute(const std::string& name) const;
    // The empty text when absent.
    std::string attribute(const std::string& name) const;
    // In document order, as written (duplicates included).
    std::vector<std::pair<std::string, std::string>> attributes() const;
    // The character data directly inside the element, every run joined.
    std::string text() const;

    // Element children only; comments and character data are passed over.
    LCXmlElement firstChild() const;
    LCXmlElement nextSibling() const;
    LCXmlElement parent() const;
    std::vector<LCXmlElement> children() const;

    // Appends a child element and returns it.
    LCXmlElement appendChild(const std::string& name);
    // Appends the attribute; callers write each name once.
    void setAttribute(const std::string& name, const std::string& value);
    // Character data as the element's only content; the empty text adds
    // none, so "<a/>" and "<a></a>" read back alike.
    void setText(const std::string& text);

    // True for a name that an XML reader accepts as an element or attribute
    // name: a letter, "_" or ":" (or any non-ASCII byte) first, then also
    // digits, "-" and ".".
    static bool isValidName(const std::string& name);

private:
    friend class LCXmlDocument;
    // The parser's node; kept opaque so that no header outside this pair
    // depends on the parser library.
    explicit LCXmlElement(void* node) : node_(node) {}

    void* node_ = nullptr;
};
