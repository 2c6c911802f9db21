// A handle (copy freely) on one element of an LCXmlDocument, to read and
// build; valid while its document lives, on that document's thread. The
// empty handle reads as nothing and ignores changes. Values (attributes and
// text) hold any UTF-8 text: control characters that XML 1.0 cannot carry
// are written as private-use stand-ins and read back as they were set.
#pragma once

#include <functional>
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

    // Editing in place, for the project file tool: every other element and
    // attribute keeps its place, so a file comes back as it went in.
    // Sets the value where the attribute stands; appends it when absent.
    void replaceAttribute(const std::string& name, const std::string& value);
    // A new child element before `before` (a child of this one), or last
    // when `before` is the empty handle. Empty when `before` is no child.
    LCXmlElement insertChild(const std::string& name, const LCXmlElement& before);
    // A deep copy of `source` (attributes, children, text; from any
    // document) inserted as insertChild places it. Empty when `before` is no
    // child or `source` is empty.
    LCXmlElement insertCopy(const LCXmlElement& source, const LCXmlElement& before);
    // Takes `child` out with everything below it; handles on them become
    // invalid. False when it is no child of this one.
    bool removeChild(const LCXmlElement& child);
    // Moves `element` (of this document) with its subtree to stand as a
    // child of this one before `before`, or last when that is empty. False,
    // nothing moved, when `element` is this one or above it, when `before`
    // is no child of this one, or when it is `element` itself.
    bool moveChild(const LCXmlElement& element, const LCXmlElement& before);
    // True when `other` is this element or lies below it.
    bool contains(const LCXmlElement& other) const;

    // An opaque key for item models and maps; fromHandle gives the element
    // back while the document holds it.
    void* handle() const { return node_; }
    static LCXmlElement fromHandle(void* handle) { return LCXmlElement(handle); }
    bool operator<(const LCXmlElement& other) const { return std::less<void*>()(node_, other.node_); }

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
