#include "project/QplProject.h"

#include "common/LCProjectAccess.h"
#include "common/LCProjectDepth.h"

#include "platform/AtomicFile.h"
#include "platform/FileAttributes.h"
#include "common/Cryptography.h"
#include "common/LCError.h"
#include "common/LCLanguage.h"
#include "common/LCOptions.h"
#include "common/LCUtils.h"
#include "common/LCXmlDocument.h"
#include "project/LNConnector.h"
#include "project/LNConnectorList.h"
#include "model/LNDevice.h"
#include "project/LNDeviceXml.h"
#include "model/LNGroup.h"
#include "project/LNGroupXml.h"
#include "project/LNMonitorXml.h"
#include "model/LNMonitor.h"
#include "model/LNNode.h"
#include "project/LNNodeXml.h"
#include "project/LNXmlValue.h"
#include "common/ProductName.h"
#include "project/QplProjectMapView.h"
#include "project/QplProjectTreeView.h"
#include "project/QplProjectUser.h"

#include <ace/Log_Msg.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>

namespace {

using iterator = LNTreeInterface::iterator;

// Where each element may stand. A name outside this table anywhere but
// inside a monitor or connector fails validation; a known name in the wrong
// place fails too, as the facade would refuse it or put it where saving
// could not give it back.
bool allowedIn(const std::string& parent, const std::string& child)
{
    if (parent.empty())
        return child == "NetProject";
    if (parent == "NetProject")
        return child == "Group" || child == "Device" || child == "Node" || child == "Connections";
    if (parent == "Group")
        return child == "Group" || child == "Device" || child == "Node" || child == "Monitor" || child == "Server" ||
               child == "Connections";
    if (parent == "Device" || parent == "Node")
        return child == "Monitor" || child == "Server";
    if (parent == "Connections")
        return child == "Connector";
    return false;
}

bool isKnownName(const std::string& name)
{
    for (const char* n : {"NetProject", "Group", "Device", "Node", "Monitor", "Server", "Connections", "Connector"})
        if (name == n)
            return true;
    return false;
}

bool isMapEnd(const LNElement* e)
{
    return e && (e->kind() == ElementDevice || e->kind() == ElementNode);
}

bool hasNoPosition(const LCXmlElement& e)
{
    return !e.hasAttribute("xpos") || !e.hasAttribute("ypos");
}

// The first secret of the element (a device's own, a monitor's parameters
// and its actions' parameters) longer than the scrambler can store, as the
// fault's text; empty when none. Such a value would open but could not be
// written back, not even to compare the project with its file. A scrambled
// value is measured by what it decodes to (each of the three passes adds
// one byte); an older file's clear password, which is written back
// scrambled, by its own length.
std::string overlongStoredValue(const LCXmlElement& e)
{
    const auto tooLong = [](const std::string& name, const std::string& value) {
        if (LNXmlValue::isScrambledName(name))
            return base64Decode(value).size() > kMaxStoredPassword + 3;
        return LNMonitorXml::isStoredScrambled(name) && value.size() > kMaxStoredPassword;
    };
    const std::string owner = "<" + e.name() + "> \"" + e.attribute("name") + "\"";
    const auto fault = [&](const std::string& what, const std::string& where) {
        return "\"" + what + "\" of " + where + " holds more than " + std::to_string(kMaxStoredPassword) +
               " bytes, which cannot be stored scrambled";
    };
    if (e.name() == "Device") {
        for (const auto& [name, value] : e.attributes())
            if (LNXmlValue::isScrambledName(name) && tooLong(name, value))
                return fault(name, owner);
        return {};
    }
    // The children as the monitor's loader takes them: the first holds the
    // parameters unless it is an action, and every later one, whatever its
    // name, is loaded as an action.
    LCXmlElement action = e.firstChild();
    if (action && action.name() != "Action") {
        for (const auto& [name, value] : action.attributes())
            if (tooLong(name, value))
                return fault(name, owner);
        action = action.nextSibling();
    }
    for (; action; action = action.nextSibling())
        for (LCXmlElement param = action.firstChild(); param; param = param.nextSibling())
            if (LNXmlValue::isScrambledName(param.name()) && tooLong(param.name(), param.text()))
                return fault(param.name(), "action \"" + action.attribute("name") + "\" of " + owner);
    return {};
}

std::string currentFolder()
{
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::current_path(ec);
    return ec ? std::string() : p.string();
}

} // namespace

QplProject::QplProject(LNTreeInterface* facade, QplProjectTreeView* treeView, QplProjectMapView* mapView,
                       QplProjectUser* user, LCOptions* options, const LCLanguage* language)
    : facade_(facade),
      treeView_(treeView),
      mapView_(mapView),
      user_(user),
      options_(options ? options : LCOptions::instance()),
      language_(language),
      key_(options_->scramblerKey())
{
}

const LCLanguage& QplProject::language() const
{
    return language_ ? *language_ : *LCLanguage::instance();
}

std::string QplProject::displayName() const
{
    return fileName_.empty() ? std::string("blank") : fileName_;
}

void QplProject::newProject()
{
    fileName_.clear();
    knownFile_.forget();
    version_ = 3;
    unknownKinds_.clear();
    mapView_->reset();
    treeView_->rebuild();
    savedXml_ = toXml();
    savedPieces_.clear();
    piecesSaved_ = false;
}

bool QplProject::hasUnsavedChanges() const noexcept
{
    try {
        if (piecesSaved_)
            return xmlPieces() != savedPieces_;
        if (savedXml_.empty())
            return facade_->tree()->size() > 4;
        return toXml() != savedXml_;
    } catch (const LCError& e) {
        ACE_ERROR((LM_ERROR, ACE_TEXT("%T  project\\project(%d): the project cannot be compared with its file: %C\n"),
                   __LINE__, e.message().c_str()));
    } catch (const std::exception& e) {
        ACE_ERROR((LM_ERROR, ACE_TEXT("%T  project\\project(%d): the project cannot be compared with its file: %C\n"),
                   __LINE__, e.what()));
    } catch (...) {
        ACE_ERROR((LM_ERROR, ACE_TEXT("%T  project\\project(%d): the project cannot be compared with its file\n"), __LINE__));
    }
    return true;
}

int QplProject::open(bool fromOption)
{
    std::string path;
    if (fromOption) {
        path = options_->getString("last_opened");
        if (path.empty())
            return Done;
    } else {
        path = user_->chooseFileToOpen(kFilter, currentFolder());
        if (path.empty())
            return Cancelled;
    }
    return openFile(path);
}

int QplProject::openFile(const std::string& path)
{
    std::string bytes;
    std::string why;
    const platform::FileStamp stamp = platform::KnownFile::stampOf(path);
    // A FIFO, a device or a file past the reader's limit is refused, not read.
    if (!platform::readWholeFile(path, bytes, why)) {
        user_->showWarning(kProductName, "Error. Project file \"" + isolatedPart(path) + "\" could not be read: " + why + ".");
        return Refused;
    }
    const int result = openText(bytes, path);
    if (result == Done) {
        knownFile_.remember(path, stamp);
        // Said at each open, and at the first save that finds it so.
        everybodySaid_.clear();
        if (openedForEverybody_)
            sayEverybodyMayRead(path);
    }
    return result;
}

int QplProject::openText(const std::string& bytes, const std::string& path)
{
    LCXmlDocument doc;
    // The messages name the file: a start-up open or one from the service
    // would otherwise leave the reader guessing which.
    refusedPath_ = path;
    try {
        doc.parse(bytes);
        validate(doc.root());
        // Asked of the tree parsed here: parsing a large project's text a
        // second time for it cost a tenth of the open.
        openedForEverybody_ = LCProjectAccess::passwordsForEverybody(path, doc.root());
    } catch (const LCError& e) {
        if (!refused_)
            refuse(e.message(), false);
        refused_ = false;
        refusedPath_.clear();
        return Refused;  // the user has been told
    }
    refusedPath_.clear();

    fileName_ = path;
    knownFile_.forget();
    options_->setString("last_opened", path);
    if (facade_->tree()->size() > 4)
        facade_->stopAllMonitors();
    // Also when only the root groups are there: the network root may carry a
    // group type from earlier work that would refuse the file's groups.
    mapView_->reset();
    unknownKinds_.clear();
    iterator root = facade_->findById(1);
    if (root == facade_->tree()->end()) {
        ACE_ERROR((LM_ERROR, ACE_TEXT("%T  project\\project(%d): the map's reset left no root groups; made anew\n"), __LINE__));
        facade_->createRoots();
        root = facade_->findById(1);
    }

    usedIds_.clear();
    fileIds_.clear();
    nextFreshId_ = std::max(highestFileId(doc.root()), 4) + 1;
    stopped_ = false;
    sinceAsked_ = kStopAskEvery - 1;
    unreadTimings_ = 0;
    unreadTimingNotice_.clear();
    build(doc.root(), root);
    usedIds_.clear();
    fileIds_.clear();
    if (stopped_) {
        // Half a project must never be saved over the whole one: the
        // program ends unnamed and empty, and the file stays as it is (and
        // "last_opened" names it for the next start).
        stopped_ = false;
        ACE_ERROR((LM_NOTICE, ACE_TEXT("%T  project\\project(%d): the load of \"%C\" was stopped\n"), __LINE__, path.c_str()));
        newProject();
        return Stopped;
    }

    facade_->updateIdCounter();
    // Nothing else touches the new tree yet: its monitors are not in the
    // engine, and the window takes no input before this returns.
    savedPieces_ = xmlPieces();
    piecesSaved_ = true;
    savedXml_.clear();
    treeView_->rebuild();
    if (unreadTimings_ > 0 && notice_) {
        std::string notice = unreadTimingNotice_;
        if (unreadTimings_ > 1)
            notice += " " + std::to_string(unreadTimings_ - 1) + " more monitors hold such an interval or timeout.";
        notice_(TextAround{notice, {}, {}});
    }
    return Done;
}

void QplProject::refuse(const std::string& text, bool raise)
{
    std::string message = "Error. Project parsing failed (" + text + ")!";
    if (!refusedPath_.empty())
        message += " The project file \"" + refusedPath_ + "\" was not loaded.";
    user_->showWarning(kProductName, message);
    if (raise) {
        refused_ = true;
        throw LCError(message);
    }
}

void QplProject::validate(const LCXmlElement& e)
{
    // The same limit and words as the project file tool's.
    if (const std::string deep = LCProjectDepth::fault(e); !deep.empty())
        refuse(deep);
    validateElement(e, e.parent() ? e.parent().name() : std::string());
}

void QplProject::validateElement(const LCXmlElement& e, const std::string& parent)
{
    const std::string name = e.name();
    // The tool's words: a file of another kind says what it is.
    if (parent.empty() && name != "NetProject")
        refuse("the document element is <" + name + ">, not <NetProject>");
    if (!isKnownName(name))
        refuse("<" + name + ">");
    if (!allowedIn(parent, name))
        refuse("<" + name + "> " + (parent.empty() ? std::string("as the document element") : "in <" + parent + ">"));
    if (name == "NetProject")
        version_ = LNXmlValue::intAttribute(e, "version", 2);
    if (name == "Device" || name == "Monitor" || name == "Server")
        if (const std::string fault = overlongStoredValue(e); !fault.empty())
            refuse(fault);
    if (name == "Monitor" || name == "Server" || name == "Connector")
        return;
    for (LCXmlElement c = e.firstChild(); c; c = c.nextSibling())
        validateElement(c, name);
}

int QplProject::highestFileId(const LCXmlElement& e) const
{
    int highest = 0;
    const std::string name = e.name();
    if (name == "Group" || name == "Device" || name == "Node" || name == "Monitor" || name == "Server") {
        const std::optional<int> id = LNXmlValue::parseInt(e.attribute("id"));
        if (e.hasAttribute("id") && id && *id > 4 && *id < kIdLimit)
            highest = *id;
    }
    if (name == "NetProject" || name == "Group" || name == "Device" || name == "Node")
        for (LCXmlElement c = e.firstChild(); c; c = c.nextSibling())
            highest = std::max(highest, highestFileId(c));
    return highest;
}

int QplProject::takeId(const LCXmlElement& e, std::optional<int>& fileId)
{
    fileId = e.hasAttribute("id") ? LNXmlValue::parseInt(e.attribute("id")) : std::nullopt;
    if (fileId && *fileId > 4 && *fileId < kIdLimit && usedIds_.insert(*fileId).second)
        return *fileId;
    // Missing, a root group's, out of range or a second use: a new id above
    // every id of the file. Lines to the file's id still reach the first
    // element that bore it.
    const int id = nextFreshId_++;
    ACE_ERROR((LM_NOTICE, ACE_TEXT("%T  project\\project(%d): <%C> with id \"%C\" gets the new id %d\n"), __LINE__,
               e.name().c_str(), e.attribute("id").c_str(), id));
    return id;
}

void QplProject::remember(const std::optional<int>& fileId, LNElement* element)
{
    if (fileId && element)
        fileIds_.emplace(*fileId, element);
}

iterator QplProject::insertGroup(std::unique_ptr<LNGroup>&& group, iterator parent)
{
    // The facade takes a group only below a group that holds groups, but a
    // group may hold groups and devices at once (a device added to a group
    // with subgroups), and its stored type then says "devices". The file's
    // structure is what counts: the parent's type is lifted for the insert.
    LNElement* up = parent.empty() || parent == facade_->tree()->end() ? nullptr : *parent;
    LNGroup* upGroup = up && up->kind() == ElementGroup ? static_cast<LNGroup*>(up) : nullptr;
    const int type = upGroup ? upGroup->groupType() : GroupOfGroups;
    if (upGroup)
        upGroup->setGroupType(GroupOfGroups);
    const iterator at = facade_->insertGroup(std::move(group), parent);
    if (upGroup)
        upGroup->setGroupType(type);
    return at;
}

void QplProject::build(const LCXmlElement& e, iterator parent)
{
    // A stop (SIGTERM, the service's close) is answered between elements,
    // not after a load that may take long.
    if (!stopped_ && stopRequested_ && ++sinceAsked_ >= kStopAskEvery) {
        sinceAsked_ = 0;
        stopped_ = stopRequested_();
    }
    if (stopped_)
        return;
    const std::string name = e.name();
    std::optional<int> fileId;

    if (name == "NetProject") {
        for (LCXmlElement c = e.firstChild(); c; c = c.nextSibling())
            build(c, parent);
    } else if (name == "Group") {
        auto group = std::make_unique<LNGroup>(takeId(e, fileId), std::string());
        LNGroupXml::load(*group, e);
        if (hasNoPosition(e))
            facade_->placeOnMap(parent, group.get(), ElementGroup);
        LNGroup* made = group.get();
        const iterator at = insertGroup(std::move(group), parent);
        if (at.empty()) {
            ACE_ERROR((LM_ERROR, ACE_TEXT("%T  project\\project(%d): group %d refused by the tree\n"), __LINE__, made->id()));
            return;
        }
        remember(fileId, made);
        for (LCXmlElement c = e.firstChild(); c; c = c.nextSibling())
            build(c, at);
    } else if (name == "Device") {
        LNElement* up = parent.empty() ? nullptr : *parent;
        LNGroup* group = up && up->kind() == ElementGroup ? static_cast<LNGroup*>(up) : nullptr;
        auto device = std::make_unique<LNDevice>(takeId(e, fileId), group, std::string(), std::string());
        LNDeviceXml::load(*device, e, key_);
        if (hasNoPosition(e))
            facade_->placeOnMap(parent, device.get(), ElementDevice);
        LNDevice* made = device.get();
        const iterator at = facade_->insertDevice(std::move(device), parent);
        if (at.empty()) {
            ACE_ERROR((LM_ERROR, ACE_TEXT("%T  project\\project(%d): device %d refused by the tree\n"), __LINE__, made->id()));
            return;
        }
        remember(fileId, made);
        for (LCXmlElement c = e.firstChild(); c; c = c.nextSibling())
            build(c, at);
    } else if (name == "Monitor" || name == "Server") {
        LNElement* up = parent.empty() ? nullptr : *parent;
        LNDevice* device = up && up->kind() == ElementDevice ? static_cast<LNDevice*>(up) : nullptr;
        auto monitor = std::make_unique<LNMonitor>(takeId(e, fileId), device, std::string(), MonitorNone, 0);
        const std::optional<LNMonitorXml::UnknownKind> unknown = LNMonitorXml::load(*monitor, e, key_);
        LNMonitor* m = monitor.get();
        if (facade_->insertMonitor(std::move(monitor), parent, false).empty()) {
            ACE_ERROR((LM_ERROR, ACE_TEXT("%T  project\\project(%d): monitor %d refused by the tree\n"), __LINE__, m->id()));
            return;
        }
        if (unknown) {
            unknownKinds_[m->id()] = UnknownKindEntry{m, *unknown};
            ACE_ERROR((LM_NOTICE, ACE_TEXT("%T  project\\project(%d): monitor \"%C\" has the unknown kind \"%C\"; it is kept but not checked\n"),
                       __LINE__, m->name().c_str(), unknown->text.c_str()));
        }
        if (const std::optional<std::string> why = m->timingFault()) {
            const std::string text = "The monitor " + quotedValue(m->name()) + ": " + *why +
                                     " It is kept as it stands, and each check of the monitor ends black until it is "
                                     "set in the monitor's dialog.";
            ACE_ERROR((LM_NOTICE, ACE_TEXT("%T  project\\project(%d): %C\n"), __LINE__, text.c_str()));
            if (unreadTimings_++ == 0)
                unreadTimingNotice_ = text;
        }
        remember(fileId, m);
    } else if (name == "Node") {
        const int id = takeId(e, fileId);
        const iterator at = facade_->insertNode(id, LNXmlValue::intAttribute(e, "xpos", 0), LNXmlValue::intAttribute(e, "ypos", 0), parent);
        if (at.empty()) {
            ACE_ERROR((LM_ERROR, ACE_TEXT("%T  project\\project(%d): node %d refused by the tree\n"), __LINE__, id));
            return;
        }
        if (hasNoPosition(e))
            facade_->placeOnMap(parent, *at, ElementNode);
        remember(fileId, *at);
        for (LCXmlElement c = e.firstChild(); c; c = c.nextSibling())
            build(c, at);
    } else if (name == "Connections") {
        for (LCXmlElement c = e.firstChild(); c; c = c.nextSibling())
            loadConnectors(c);
    }
}

void QplProject::loadConnectors(const LCXmlElement& e)
{
    if (e.name() != "Connector")
        return;
    const auto end = [&](const char* attr) -> LNElement* {
        if (!e.hasAttribute(attr))
            return nullptr;
        const std::optional<int> id = LNXmlValue::parseInt(e.attribute(attr));
        const auto found = id ? fileIds_.find(*id) : fileIds_.end();
        return found == fileIds_.end() ? nullptr : found->second;
    };
    LNElement* a = end("devId1");
    LNElement* b = end("devId2");
    // Lines join devices and map nodes, never one to itself; a line to an
    // element that was removed from the file (the project file tool leaves
    // those) has nothing to join.
    if (!isMapEnd(a) || !isMapEnd(b) || a == b) {
        ACE_ERROR((LM_NOTICE, ACE_TEXT("%T  project\\project(%d): map line from \"%C\" to \"%C\" skipped: no device or node to join\n"),
                   __LINE__, e.attribute("devId1").c_str(), e.attribute("devId2").c_str()));
        return;
    }
    mapView_->connectors().append(std::make_unique<LNConnector>(a, b));
}

const LNMonitorXml::UnknownKind* QplProject::unknownKindOf(const LNMonitor* monitor) const
{
    if (!monitor)
        return nullptr;
    const auto it = unknownKinds_.find(monitor->id());
    if (it == unknownKinds_.end() || it->second.monitor != monitor || monitor->monitorKind() != 0)
        return nullptr;
    return &it->second.kind;
}

std::string QplProject::unknownKindText(const LNMonitor* monitor) const
{
    const LNMonitorXml::UnknownKind* k = unknownKindOf(monitor);
    return k ? k->text : std::string();
}

LCXmlElement QplProject::writeOwn(LNElement* e, LCXmlElement parent) const
{
    if (!e)
        return {};
    switch (e->kind()) {
    case ElementGroup: return LNGroupXml::save(*static_cast<LNGroup*>(e), parent);
    case ElementDevice: return LNDeviceXml::save(*static_cast<LNDevice*>(e), parent, key_);
    case ElementNode: return LNNodeXml::save(*static_cast<LNNode*>(e), parent);
    case ElementMonitor: {
        const auto* m = static_cast<LNMonitor*>(e);
        return LNMonitorXml::save(*m, parent, key_, unknownKindOf(m));
    }
    default: return {};
    }
}

void QplProject::writeSubtree(iterator at, LCXmlElement parent) const
{
    const LCXmlElement own = writeOwn(*at, parent);
    // An element that writes nothing (a root group) hands its children to
    // the parent's element.
    const LCXmlElement target = own ? own : parent;
    LNTree* t = facade_->tree();
    for (auto c = t->child_begin(at); c != t->child_end(at); ++c)
        writeSubtree(iterator::fromChildIterator(c), target);
}

std::string QplProject::toXml() const
{
    LCXmlDocument doc;
    LCXmlElement root = doc.createRoot("NetProject");
    root.setAttribute("version", "3");
    LNTree* t = facade_->tree();
    for (iterator it = t->begin(); it != t->end();) {
        writeSubtree(it, root);
        it.skip_children();
        ++it;
    }
    LCXmlElement connections = root.appendChild("Connections");
    for (const LNConnector* c : mapView_->connectors())
        c->saveXml(connections);
    return doc.toString();
}

std::vector<std::string> QplProject::xmlPieces() const
{
    // What toXml writes below its root, element by element: an element that
    // writes nothing of its own stands for its children, as in writeSubtree.
    std::vector<iterator> tops;
    LNTree* t = facade_->tree();
    const std::function<void(iterator)> collect = [&](iterator at) {
        LCXmlDocument scratch;
        if (writeOwn(*at, scratch.createRoot("NetProject"))) {
            tops.push_back(at);
            return;
        }
        for (auto c = t->child_begin(at); c != t->child_end(at); ++c)
            collect(iterator::fromChildIterator(c));
    };
    for (iterator it = t->begin(); it != t->end();) {
        collect(it);
        it.skip_children();
        ++it;
    }

    std::vector<std::string> pieces(tops.size() + 1);
    const auto write = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            LCXmlDocument doc;
            writeSubtree(tops[i], doc.createRoot("NetProject"));
            pieces[i] = doc.toString();
        }
    };
    // A large project's pieces are written side by side: at open this is
    // on the way to the first checks.
    const std::size_t threads =
        std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kPieceThreads);
    const std::size_t share = (tops.size() + threads - 1) / threads;
    std::vector<std::exception_ptr> failures(threads);
    const auto writeShare = [&](std::size_t k) {
        try {
            write(std::min(tops.size(), k * share), std::min(tops.size(), (k + 1) * share));
        } catch (...) {
            failures[k] = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    std::vector<std::size_t> ownShares = {0};
    for (std::size_t k = 1; k < threads && k * share < tops.size(); ++k) {
        try {
            helpers.emplace_back(writeShare, k);
        } catch (const std::system_error&) {
            ownShares.push_back(k);  // no thread to be had: written here
        }
    }
    for (std::size_t k : ownShares)
        writeShare(k);
    for (std::thread& h : helpers)
        h.join();
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);

    LCXmlDocument lines;
    LCXmlElement connections = lines.createRoot("NetProject").appendChild("Connections");
    for (const LNConnector* c : mapView_->connectors())
        c->saveXml(connections);
    pieces.back() = lines.toString();
    return pieces;
}

std::string QplProject::changedQuestion(const std::string& path)
{
    return "The file \"" + isolatedPart(path) + "\" has changed on disk since it was opened or last saved. Do you want to replace it?";
}

void QplProject::sayIfEverybodyMayRead(const std::string& path, const std::string& xml)
{
    if (path != everybodySaid_ && LCProjectAccess::passwordsForEverybody(path, xml))
        sayEverybodyMayRead(path);
}

void QplProject::sayEverybodyMayRead(const std::string& path)
{
    everybodySaid_ = path;
    const std::string text = LCProjectAccess::everybodyMayReadText(path);
    ACE_ERROR((LM_NOTICE, ACE_TEXT("%T  project\\project(%d): %C\n"), __LINE__, text.c_str()));
    if (notice_)
        notice_(LCProjectAccess::everybodyMayReadShortText(path));
}

bool QplProject::refusedBeforeAsking(const std::string& path)
{
    // A folder, a FIFO, a device or a write-protected file can never be
    // replaced: refused at once, not after a question offering it.
    const platform::SaveResult refused = platform::saveRefusal(path);
    if (!refused.ok())
        refuseSave(path, refused.reason);
    return !refused.ok();
}

void QplProject::refuseSave(const std::string& path, const std::string& reason)
{
    ACE_ERROR((LM_ERROR, ACE_TEXT("%T  project\\project(%d): saving \"%C\" failed: %C\n"), __LINE__, path.c_str(), reason.c_str()));
    user_->showWarning(kProductName, "Error. The project could not be saved to \"" + isolatedPart(path) + "\": " + reason + ".");
}

std::string QplProject::askSavePath(bool& refused)
{
    refused = false;
    for (;;) {
        std::string path = user_->chooseFileToSave(kFilter, currentFolder());
        if (path.empty())
            return path;
        if (path.find(".xml") == std::string::npos)
            path += ".xml";
        if (refusedBeforeAsking(path)) {
            refused = true;
            return {};
        }
        std::error_code ec;
        if (knownFile_.changedOnDisk(path)) {
            // One this program wrote or read before, which another program
            // changed since: that is what the user needs to know.
            if (!user_->askYesNo(kProductName, changedQuestion(path)))
                continue;
        } else if (std::filesystem::exists(path, ec)) {
            std::string question = language().getText("NetProjectReplaceExistFile");
            if (question.empty())
                question = "The file \"" + isolatedPart(path) + "\" exists already. Replace it?";
            if (!user_->askYesNo(kProductName, question))
                continue;
        }
        return path;
    }
}

int QplProject::save()
{
    version_ = 3;
    std::string path = fileName_;
    if (path.empty()) {
        bool refused = false;
        path = askSavePath(refused);
        if (refused)
            return Refused;
        if (path.empty())
            return Cancelled;
    } else if (refusedBeforeAsking(path)) {
        return Refused;
    } else if (knownFile_.changedOnDisk(path) && !user_->askYesNo(kProductName, changedQuestion(path))) {
        // Another program's save (the project file tool's) would otherwise
        // be lost without a word.
        return Cancelled;
    }
    std::string text;
    std::string reason;
    try {
        // What the checks kept (a recorded checksum) is saved with what the
        // user saves, so it holds at the next start.
        LNTree* tree = facade_->tree();
        for (auto it = tree->begin(); it != tree->end(); ++it)
            if (*it != nullptr && (*it)->kind() == ElementMonitor)
                static_cast<LNMonitor*>(*it)->storeCheckValues();
        text = toXml();
        // Over a link to its target, keeping the owner and mode of the file
        // replaced; a write-protected file is refused.
        reason = platform::saveDocumentFile(path, text, platform::kSecretsFileMode).reason;
    } catch (const LCError& e) {
        reason = e.message();
    }
    if (!reason.empty()) {
        refuseSave(path, reason);
        return Refused;
    }
    fileName_ = path;
    knownFile_.remember(path, platform::KnownFile::stampOf(path));
    options_->setString("last_opened", path);
    sayIfEverybodyMayRead(path, text);
    savedXml_ = std::move(text);
    savedPieces_.clear();
    piecesSaved_ = false;
    return Done;
}

int QplProject::saveAs()
{
    const std::string old = fileName_;
    fileName_.clear();
    const int result = save();
    if (result != Done)
        fileName_ = old;
    return result;
}
