// An INI file held in memory: sections and keys in file order, names
// compared without regard to letter case, CRLF or LF lines, with or without
// a leading UTF-8 byte-order mark. Lines that are
// not "key=value" (comments, blanks) stay where they were, so a save keeps
// what the program does not know. Not locked: one owner thread at a time.
#pragma once

#include "platform/AtomicFile.h"

#include <string>
#include <vector>

namespace platform {

class IniDocument
{
public:
    IniDocument() = default;

    // Replaces the content by the parsed text. Duplicate keys of a section:
    // the first one counts and later ones are dropped; sections of the same
    // name are merged into the first.
    void parse(const std::string& text);
    // Reads a file; a missing or unreadable file gives an empty document
    // and false (errno tells why, `why` when given says it in words).
    bool load(const std::string& path, std::string* why = nullptr);
    std::string text() const;
    // Writes the whole document atomically, keeping the file's owner, group,
    // mode and access list (saveDocumentFile); `mode` is for a new file
    // (createInFolder in platform/FileAttributes.h).
    SaveResult save(const std::string& path, unsigned mode) const;

    bool hasSection(const std::string& section) const;
    bool hasKey(const std::string& section, const std::string& key) const;
    std::string readString(const std::string& section, const std::string& key,
                           const std::string& def) const;
    void writeString(const std::string& section, const std::string& key,
                     const std::string& value);
    // Key names of a section, in file order.
    std::vector<std::string> readSection(const std::string& section) const;
    std::vector<std::string> sections() const;
    void eraseKey(const std::string& section, const std::string& key);

private:
    struct Line
    {
        bool isPair = false;
        std::string key;    // a pair's key, as written
        std::string value;  // a pair's value, or the whole raw line
    };
    struct Section
    {
        std::string name;
        std::vector<Line> lines;
    };

    Section* find(const std::string& name);
    const Section* find(const std::string& name) const;
    static const Line* findKey(const Section& s, const std::string& key);

    std::vector<Section> sections_;  // the first may be nameless (lines before any header)
    bool crlf_ = false;
    bool bom_ = false;  // the text began with a UTF-8 byte-order mark; a save keeps it
};

bool equalsNoCase(const std::string& a, const std::string& b);

} // namespace platform
