// An XML document in memory over pugixml (the project file, small XML
// texts): parse, build, write out. Owns its elements; one thread at a time.
// It reads only what it can write back intact: well-formed XML in UTF-8.
#pragma once

#include "common/LCXmlElement.h"

#include <memory>
#include <string>
#include <sys/types.h>

class LCXmlDocument
{
public:
    LCXmlDocument();
    ~LCXmlDocument();
    LCXmlDocument(const LCXmlDocument&) = delete;
    LCXmlDocument& operator=(const LCXmlDocument&) = delete;

    // Whether comments, processing instructions and the document type are
    // kept, so that an editor of a file writes them back (the elements never
    // show them).
    enum class Keep { ElementsAndText, Everything };

    // Replaces the content. Throws LCError whose text names what is wrong
    // and where ("... at byte 120"); the document is then empty. Text in
    // any encoding the reader knows (UTF-8, UTF-16, ISO-8859-1 by its
    // declaration) is held as UTF-8, and the declaration then says so.
    // What could not be written back as read is refused, naming the place:
    // control characters (raw or as references), references to characters
    // XML does not have ("&#0;"), entity references other than XML's own.
    void parse(const std::string& text, Keep keep = Keep::ElementsAndText);
    // The document element, or the empty handle.
    LCXmlElement root() const;
    // Empties the document and starts it anew: the declaration (version
    // "1.0", encoding "UTF-8") and the document element.
    LCXmlElement createRoot(const std::string& name);

    // The document as UTF-8 text, indented by two blanks per level up to 32
    // levels (deeper ones no further), "\n" line ends.
    std::string toString() const;
    // Writes toString() atomically (temporary file, flush, rename). Returns
    // 0, or the errno of the failing step; the old file is then untouched.
    int saveFile(const std::string& path, mode_t mode) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
