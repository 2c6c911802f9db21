/*
 * Parses INI text into sections of lines, keeping every non-pair line verbatim so that text() can
 * write the file back with its comments, blank lines, line ending and byte-order mark. Index 0
 * holds the lines before the first header and has an empty name; find, sections and text treat it
 * apart. Lookups compare names through equalsNoCase. Writes edit the lines in memory, and save
 * hands the whole text to saveDocumentFile.
 */
#include "platform/IniDocument.h"

#include "platform/AtomicFile.h"

#include <cctype>

namespace platform {

namespace {

// Trims only spaces and tabs; a trailing CR has already been removed by parse.
std::string trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    return s.substr(b, e - b);
}

} // namespace

bool equalsNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

void IniDocument::parse(const std::string& text)
{
    sections_.clear();
    crlf_ = false;
    // Every parse starts with the nameless section, so lines before any header have a home.
    sections_.push_back(Section{});
    Section* current = &sections_.back();
    // A UTF-8 byte-order mark (editors on other systems write one) is not
    // part of the first line: left there it would hide the first header.
    bom_ = text.compare(0, 3, "\xEF\xBB\xBF") == 0;
    size_t pos = bom_ ? 3 : 0;
    bool first = true;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        const bool last = end == std::string::npos;
        std::string line = text.substr(pos, last ? std::string::npos : end - pos);
        pos = last ? text.size() : end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
            // The line ending is decided by the first line alone; a later trailing CR is stripped
            // either way.
            if (first)
                crlf_ = true;
        }
        first = false;
        const std::string t = trim(line);
        if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
            const std::string name = trim(t.substr(1, t.size() - 2));
            // A repeated header, in any letter case, reopens the earlier section, so its lines
            // join that section.
            current = find(name);
            if (!current) {
                sections_.push_back(Section{name, {}});
                current = &sections_.back();
            }
            continue;
        }
        const auto eq = t.find('=');
        // A line with no '=', or one starting with ';' or '#', is stored untrimmed as a raw line.
        if (eq == std::string::npos || t[0] == ';' || t[0] == '#') {
            current->lines.push_back(Line{false, {}, line});
            continue;
        }
        std::string key = trim(t.substr(0, eq));
        // With "a=1" followed by "A=2" in one section, only a=1 is kept.
        if (findKey(*current, key))
            continue;
        current->lines.push_back(Line{true, std::move(key), trim(t.substr(eq + 1))});
    }
}

bool IniDocument::load(const std::string& path, std::string* why)
{
    std::string bytes;
    std::string said;
    if (!readWholeFile(path, bytes, said)) {
        // errno is saved because parse may allocate and change it before the caller reads it.
        const int err = errno;
        parse({});
        if (why)
            *why = said;
        errno = err;
        return false;
    }
    parse(bytes);
    return true;
}

std::string IniDocument::text() const
{
    const std::string eol = crlf_ ? "\r\n" : "\n";
    std::string out = bom_ ? "\xEF\xBB\xBF" : "";
    bool endsBlank = true;  // no blank line needed before the first header
    for (size_t i = 0; i < sections_.size(); ++i) {
        const Section& s = sections_[i];
        if (!(i == 0 && s.name.empty())) {
            // Sections are set apart by one blank line, unless the file
            // already has one there.
            if (!endsBlank)
                out += eol;
            out += "[" + s.name + "]" + eol;
        }
        for (const Line& l : s.lines)
            out += (l.isPair ? l.key + "=" + l.value : l.value) + eol;
        // Lines before the first header (a comment, say) stay glued to it.
        endsBlank = (i == 0 && s.name.empty())
            || (!s.lines.empty() && !s.lines.back().isPair && trim(s.lines.back().value).empty());
    }
    return out;
}

SaveResult IniDocument::save(const std::string& path, unsigned mode) const
{
    return saveDocumentFile(path, text(), static_cast<mode_t>(mode));
}

IniDocument::Section* IniDocument::find(const std::string& name)
{
    for (size_t i = 0; i < sections_.size(); ++i) {
        if (i == 0 && sections_[0].name.empty())
            continue;
        if (equalsNoCase(sections_[i].name, name))
            return &sections_[i];
    }
    return nullptr;
}

const IniDocument::Section* IniDocument::find(const std::string& name) const
{
    // The const overload reuses the mutable search, which only reads.
    return const_cast<IniDocument*>(this)->find(name);
}

const IniDocument::Line* IniDocument::findKey(const Section& s, const std::string& key)
{
    for (const Line& l : s.lines)
        if (l.isPair && equalsNoCase(l.key, key))
            return &l;
    return nullptr;
}

bool IniDocument::hasSection(const std::string& section) const
{
    return find(section) != nullptr;
}

bool IniDocument::hasKey(const std::string& section, const std::string& key) const
{
    const Section* s = find(section);
    return s && findKey(*s, key);
}

std::string IniDocument::readString(const std::string& section, const std::string& key,
                                    const std::string& def) const
{
    const Section* s = find(section);
    if (!s)
        return def;
    const Line* l = findKey(*s, key);
    return l ? l->value : def;
}

void IniDocument::writeString(const std::string& section, const std::string& key,
                              const std::string& value)
{
    Section* s = find(section);
    if (!s) {
        // A default-constructed document has no sections; pushing the nameless one first keeps
        // index 0 as the section before any header.
        if (sections_.empty())
            sections_.push_back(Section{});
        sections_.push_back(Section{section, {}});
        s = &sections_.back();
    }
    // A value is one line: a line break would start a new key in the file.
    std::string v;
    v.reserve(value.size());
    for (char c : value)
        if (c != '\r' && c != '\n')
            v += c;
    if (auto* l = const_cast<Line*>(findKey(*s, key))) {
        l->value = std::move(v);
        return;
    }
    // New keys go behind the section's last pair, before trailing blanks.
    auto at = s->lines.end();
    // Backs up over trailing blank raw lines: for lines "x=1", "" and "", the new key lands at
    // index 1, before the blanks.
    while (at != s->lines.begin() && !(at - 1)->isPair && trim((at - 1)->value).empty())
        --at;
    s->lines.insert(at, Line{true, key, std::move(v)});
}

std::vector<std::string> IniDocument::readSection(const std::string& section) const
{
    std::vector<std::string> keys;
    if (const Section* s = find(section))
        for (const Line& l : s->lines)
            if (l.isPair)
                keys.push_back(l.key);
    return keys;
}

std::vector<std::string> IniDocument::sections() const
{
    std::vector<std::string> names;
    for (size_t i = 0; i < sections_.size(); ++i)
        if (!(i == 0 && sections_[0].name.empty()))
            names.push_back(sections_[i].name);
    return names;
}

void IniDocument::eraseKey(const std::string& section, const std::string& key)
{
    Section* s = find(section);
    if (!s)
        return;
    for (auto it = s->lines.begin(); it != s->lines.end(); ++it)
        if (it->isPair && equalsNoCase(it->key, key)) {
            // Only the first match is removed; parse and writeString keep at most one pair per
            // key.
            s->lines.erase(it);
            return;
        }
}

} // namespace platform
