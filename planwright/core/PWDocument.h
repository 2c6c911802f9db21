// The project file as the project file tool holds it: loading, saving with
// a backup, the id counter (NextId, FindMaxId) and which children each row
// of its trees shows. GUI thread; owns the XML document, and every handle
// into it dies with the next successful load.
#pragma once

#include "common/LCXmlDocument.h"
#include "common/LCXmlElement.h"
#include "platform/AtomicFile.h"
#include "platform/FileStamp.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The tabs of the tool's window: what the trees show and what the copy does.
enum class PWTab { CopyMonitors = 0, CopyActions = 1, EditStructure = 2 };

// Which children a row shows: by tab, and in the structure tab by "Show monitors".
struct PWRowRules
{
    PWTab tab = PWTab::CopyMonitors;
    bool showMonitors = false;
};

class PWDocument
{
public:
    // Ids the tool counts and gives: orv gives others new ids on load.
    static constexpr std::int64_t kMaxId = 2147483647;

    PWDocument();

    // Replaces the document with the file. False, with the reason in
    // `error`, for a file that cannot be read, is not well-formed or whose
    // document element is not "NetProject"; the document is then unchanged.
    bool load(const std::string& path, std::string& error);
    bool loadText(const std::string& bytes, const std::string& path, std::string& error);
    bool isLoaded() const { return static_cast<bool>(doc_->root()); }
    LCXmlElement root() const { return doc_->root(); }
    const std::string& loadedPath() const { return loadedPath_; }

    // Writes the document atomically over the file the path names (through
    // a link to its target), keeping that file's owner, mode and access
    // list; a new file is made as orv makes one (platform::kSecretsFileMode
    // and what its folder gives), as it holds scrambled passwords. A
    // write-protected file
    // is refused. Onto the loaded file, which is recognised by its canonical
    // path, or onto a file another program changed since this document
    // saved to it, the old file is first kept as "<name>.bak". On failure the files
    // are as they were and the result names the file or folder at fault.
    platform::SaveResult save(const std::string& path);
    // Changed since the last load or save.
    bool isChanged() const { return changed_; }
    // True when `path` is the loaded file, or a file this document was
    // saved to, and that file was changed on disk (by another program)
    // since it was loaded or last saved here.
    bool changedOnDisk(const std::string& path) const;
    void markChanged() { changed_ = true; }
    // After an edit was undone: the id counter and the changed mark as
    // they were before it.
    void restore(std::int64_t nextId, bool changed)
    {
        nextId_ = nextId;
        changed_ = changed;
    }

    // NextId: the id the next element made gets.
    std::int64_t nextId() const { return nextId_; }
    // FindMaxId: raises NextId to the largest id below the element (groups
    // to any depth, devices with their monitors, map nodes), counting only
    // ids from 1 to kMaxId. Walks with a stack of its own, so that no
    // nesting of groups exhausts the program's.
    void findMaxId(const LCXmlElement& e);
    // The first of `count` consecutive new ids, NextId raised past them;
    // none, nothing taken, when the last would pass kMaxId.
    std::optional<std::int64_t> takeIds(std::int64_t count);
    // An id text as a signed 64-bit number; -1 when it is not a number.
    static std::int64_t readId(const std::string& text);

    // The document element's last child when it is named "Connections": it
    // is never shown and always stays last.
    LCXmlElement hiddenChild() const;
    // The children a row shows: the document element all but the hidden
    // one; a group all; a device its monitors in the copy-actions tab, and
    // in the structure tab with "Show monitors"; anything else none.
    std::vector<LCXmlElement> rowChildren(const LCXmlElement& e, PWRowRules rules) const;
    // Whether rowChildren would give any, without gathering them.
    bool hasRowChildren(const LCXmlElement& e, PWRowRules rules) const;
    // The texts a row is made of: its name (the root "My Network Places", a
    // group or monitor its name attribute, anything else none) and, for a
    // device alone, the address shown after the name.
    struct RowParts
    {
        std::string name;
        std::optional<std::string> address;
    };
    RowParts rowParts(const LCXmlElement& e) const;
    // The row's text as one line: the name, and for a device
    // "name (ipAddress)".
    std::string rowText(const LCXmlElement& e) const;
    // The index into the tool's image list, -1 for none.
    int rowImage(const LCXmlElement& e) const;

private:
    std::unique_ptr<LCXmlDocument> doc_;
    std::string loadedPath_;
    // The loaded file as it was on disk: what tells another program's save.
    platform::KnownFile loadedFile_;
    std::int64_t nextId_ = 0;
    bool changed_ = false;
};
