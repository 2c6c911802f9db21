/*
 * Holds the parsed project and the services the editors need around it. Loading checks the root
 * and the depth and records a file stamp; saving can keep a .bak copy. It also keeps the counter
 * for new ids and maps elements to tree rows, their text and their image index. loadText replaces
 * the document only after every check has passed, so a failed load keeps the old one. rowChildren
 * and hasRowChildren choose rows by tab, and a trailing Connections element under the root is
 * never a row.
 */
#include "planwright/core/PWDocument.h"

#include "common/LCError.h"
#include "common/LCProjectDepth.h"
#include "platform/FileAttributes.h"

#include <charconv>

PWDocument::PWDocument() : doc_(std::make_unique<LCXmlDocument>()) {}

bool PWDocument::load(const std::string& path, std::string& error)
{
    std::string bytes;
    // Taken before the read: a change while it reads counts as a change.
    const platform::FileStamp stamp = platform::KnownFile::stampOf(path);
    if (!platform::readWholeFile(path, bytes, error))
        return false;
    if (!loadText(bytes, path, error))
        return false;
    // The stamp taken before the read replaces the empty one that loadText just recorded.
    loadedFile_.remember(path, stamp);
    return true;
}

bool PWDocument::changedOnDisk(const std::string& path) const
{
    return loadedFile_.changedOnDisk(path);
}

bool PWDocument::loadText(const std::string& bytes, const std::string& path, std::string& error)
{
    // Parsing into a fresh document means a parse error, a wrong root or too deep a tree leaves
    // doc_ untouched.
    auto doc = std::make_unique<LCXmlDocument>();
    try {
        // Comments and processing instructions go back into the file saved.
        doc->parse(bytes, LCXmlDocument::Keep::Everything);
    } catch (const LCError& e) {
        error = e.message();
        return false;
    }
    if (doc->root().name() != "NetProject") {
        error = "the document element is <" + doc->root().name() + ">, not <NetProject>";
        return false;
    }
    // The trees lay out their rows by recursion: orv's limit, in its words.
    if (const std::string deep = LCProjectDepth::fault(doc->root()); !deep.empty()) {
        error = deep;
        return false;
    }
    doc_ = std::move(doc);
    loadedPath_ = path;
    loadedFile_.remember(path, platform::FileStamp());
    changed_ = false;
    // findMaxId only raises nextId_. For example, ids 4 and 9 leave it at 9, and the increment
    // makes the next id 10.
    nextId_ = -1;
    findMaxId(doc_->root());
    nextId_ += 1;
    return true;
}

platform::SaveResult PWDocument::save(const std::string& path)
{
    const bool overLoaded = loadedFile_.is(path);
    // Over the loaded file, or over one another program changed since this
    // document saved to it (the user said Yes to replacing it), the old
    // contents stay beside it.
    const bool keepOld = overLoaded || loadedFile_.changedOnDisk(path);
    const platform::SaveResult r = platform::saveDocumentFile(path, doc_->toString(), platform::kSecretsFileMode,
                                                                   keepOld ? ".bak" : "");
    if (r.ok()) {
        changed_ = false;
        // A file saved under another name stays known as well: saving to
        // it again asks when another program changed it since.
        loadedFile_.rememberWritten(path, platform::KnownFile::stampOf(path));
    }
    return r;
}

std::int64_t PWDocument::readId(const std::string& text)
{
    // Only a whole decimal integer is accepted: "12" gives 12, while "12a", " 12", "" and
    // out-of-range text give -1. A leading minus is accepted, so "-3" gives -3, which every caller
    // here rejects.
    std::int64_t v = -1;
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, v);
    if (r.ec != std::errc() || r.ptr != end || text.empty())
        return -1;
    return v;
}

void PWDocument::findMaxId(const LCXmlElement& top)
{
    const auto counts = [this](const LCXmlElement& c) {
        if (!c.hasAttribute("id"))
            return;
        const std::int64_t id = readId(c.attribute("id"));
        // Ids outside 1 to kMaxId are ignored, so a stray out-of-range id cannot push the counter
        // past the limit.
        if (id >= 1 && id <= kMaxId && id > nextId_)
            nextId_ = id;
    };
    // Ids count only on Group, Device, Monitor-under-Device and Node elements. Groups go on an
    // explicit stack to be searched. Other Device children and anything below a Node are never
    // looked at.
    std::vector<LCXmlElement> groups{top};
    while (!groups.empty()) {
        const LCXmlElement e = groups.back();
        groups.pop_back();
        for (LCXmlElement c = e.firstChild(); c; c = c.nextSibling()) {
            const std::string name = c.name();
            if (name == "Group") {
                counts(c);
                groups.push_back(c);
            } else if (name == "Device") {
                counts(c);
                for (LCXmlElement m = c.firstChild(); m; m = m.nextSibling())
                    if (m.name() == "Monitor")
                        counts(m);
            } else if (name == "Node") {
                counts(c);
            }
        }
    }
}

std::optional<std::int64_t> PWDocument::takeIds(std::int64_t count)
{
    // A count of 0 returns nextId_ without moving it. With nextId_ at kMaxId - 1, a count of 2
    // succeeds and a count of 3 fails.
    if (count < 0 || nextId_ + count - 1 > kMaxId)
        return std::nullopt;
    const std::int64_t first = nextId_;
    nextId_ += count;
    return first;
}

LCXmlElement PWDocument::hiddenChild() const
{
    const std::vector<LCXmlElement> top = doc_->root().children();
    // Only a last child named Connections is hidden; one anywhere else is an ordinary row.
    if (!top.empty() && top.back().name() == "Connections")
        return top.back();
    return {};
}

std::vector<LCXmlElement> PWDocument::rowChildren(const LCXmlElement& e, PWRowRules rules) const
{
    if (!e)
        return {};
    if (e == doc_->root()) {
        std::vector<LCXmlElement> top = e.children();
        // A non-null hiddenChild is always the last child, so pop_back removes exactly that
        // element.
        if (hiddenChild())
            top.pop_back();
        return top;
    }
    const std::string name = e.name();
    if (name == "Group")
        return e.children();
    // A device's children are rows in the copy-actions tab, and in the structure tab only with
    // showMonitors; in copy-monitors a device is a leaf.
    if (name == "Device" &&
        (rules.tab == PWTab::CopyActions || (rules.tab == PWTab::EditStructure && rules.showMonitors)))
        return e.children();
    return {};
}

bool PWDocument::hasRowChildren(const LCXmlElement& e, PWRowRules rules) const
{
    if (!e)
        return false;
    const LCXmlElement first = e.firstChild();
    // The hidden child is last, so the first child equals it only when it is the only child; that
    // case alone counts as no rows.
    if (e == doc_->root())
        return first && !(first == hiddenChild());
    const std::string name = e.name();
    if (name == "Group")
        return static_cast<bool>(first);
    if (name == "Device" &&
        (rules.tab == PWTab::CopyActions || (rules.tab == PWTab::EditStructure && rules.showMonitors)))
        return static_cast<bool>(first);
    return false;
}

PWDocument::RowParts PWDocument::rowParts(const LCXmlElement& e) const
{
    if (e == doc_->root())
        return {"My Network Places", std::nullopt};
    const std::string name = e.name();
    if (name == "Group" || name == "Monitor")
        return {e.attribute("name"), std::nullopt};
    if (name == "Device")
        return {e.attribute("name"), e.attribute("ipAddress")};
    // Any other element gives an empty name and no address.
    return {};
}

std::string PWDocument::rowText(const LCXmlElement& e) const
{
    RowParts parts = rowParts(e);
    // Only devices carry an address: name "A" with address "B" reads "A (B)".
    if (!parts.address)
        return std::move(parts.name);
    return parts.name + " (" + *parts.address + ")";
}

int PWDocument::rowImage(const LCXmlElement& e) const
{
    if (e == doc_->root())
        return 0;
    const std::string name = e.name();
    if (name == "Group")
        return 1;
    if (name != "Device")
        return -1;
    // devType 0 to 6 gives images 2 to 8, 7 gives 0, and 8 to 13 gives 9 to 14. A missing,
    // non-numeric or other value gives -1.
    const std::int64_t type = readId(e.attribute("devType"));
    if (type >= 0 && type <= 6)
        return static_cast<int>(type) + 2;
    if (type == 7)
        return 0;
    if (type >= 8 && type <= 13)
        return static_cast<int>(type) + 1;
    return -1;
}
