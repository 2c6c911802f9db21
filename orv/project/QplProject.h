// The project as a document: its file; new, open (validate, build through
// the facade) and save of the tree and the map's lines. Owned by the main
// window; GUI thread only; reaches user and views only through interfaces.
#pragma once

#include "common/LCProjectDepth.h"
#include "common/LCUtils.h"
#include "common/LCXmlElement.h"
#include "project/LNMonitorXml.h"
#include "model/LNTreeInterface.h"
#include "common/ScramblerKey.h"
#include "platform/FileStamp.h"

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

class LCLanguage;
class LCOptions;
class LNElement;
class LNGroup;
class LNMonitor;
class QplProjectMapView;
class QplProjectTreeView;
class QplProjectUser;

class QplProject
{
public:
    static constexpr const char* kFilter = "XML files (*.xml)|*.XML";
    // Groups and devices nest no deeper than this, nor what a monitor
    // holds (the limit the project file tool shares).
    static constexpr int kMaxLevels = LCProjectDepth::kMaxLevels;
    // Ids from a file at or above this are given new ones, so that the id
    // counter can never run over.
    static constexpr int kIdLimit = 1 << 30;
    // Threads that write the pieces of an opened project at most.
    static constexpr std::size_t kPieceThreads = 4;

    // Results of the open and save operations.
    enum Result { Done = 0, Cancelled = 1, Refused = 2, Stopped = 3 };

    // `options` and `language` default to the process's objects.
    QplProject(LNTreeInterface* facade, QplProjectTreeView* treeView, QplProjectMapView* mapView, QplProjectUser* user,
               LCOptions* options = nullptr, const LCLanguage* language = nullptr);
    QplProject(const QplProject&) = delete;
    QplProject& operator=(const QplProject&) = delete;

    // Unnamed, version 3, map and tree reset to the four root groups, tree
    // view rebuilt. The caller has taken the monitors out of the engine.
    void newProject();
    // With `fromOption` the file of option "last_opened" (Done and nothing
    // else when it is empty), otherwise one chosen in the open dialog
    // (Cancelled when the user cancels). Then openFile.
    int open(bool fromOption);
    // Done, or Refused after telling the user why (unreadable, not XML,
    // failed validation); a refused file leaves the project as it was. The
    // old project's monitors are taken out of the engine here; the caller
    // restarts the engine and hands the new ones over.
    int openFile(const std::string& path);
    // openFile on the file's bytes. Stopped when the stop request was
    // raised while the tree was built: the project is then new and empty.
    int openText(const std::string& bytes, const std::string& path);
    // Asked between the elements a load builds; true ends the load.
    void setStopRequest(std::function<bool()> stop) { stopRequested_ = std::move(stop); }
    // Where a desktop window shows the short form of what the maintain log
    // is told at an open or a save (its status bar): that every user may
    // read a project file that holds passwords (its path apart from the
    // words, for a status bar to cut). None under the service.
    void setNotice(std::function<void(const TextAround&)> notice) { notice_ = std::move(notice); }
    // Writes the project to its file, asking for a name while it has none
    // (Cancelled when the user cancels), and asking before it replaces a
    // file that another program changed since it was opened or last saved
    // here, the project's own or one chosen by name (Cancelled on No); a
    // name chosen of another file that exists is asked about once; what no
    // save can replace (platform::saveRefusal) is refused before any
    // question. Done, or Refused after telling the
    // user why; the old file is then untouched and the project keeps the
    // name it had. Written atomically; a file made anew is made with
    // platform::kSecretsFileMode (it holds scrambled passwords), as its
    // folder gives.
    int save();
    // save under a newly chosen name; a cancelled or failed one keeps the
    // old name.
    int saveAs();
    // The project differs from what was last opened, saved or newly made;
    // before any of these, when it holds more than the four root groups.
    // Never throws: a project that cannot be written (a secret too long to
    // be stored) differs from every file, and its save says why.
    bool hasUnsavedChanges() const noexcept;
    // The file name, or "blank" for a project never saved or opened.
    std::string displayName() const;
    const std::string& fileName() const { return fileName_; }
    // 3, or after an open the file's "version" (2 when absent).
    int version() const { return version_; }

    // Checks the element names and where each stands before anything is
    // built; on the first fault tells the user ("Error. Project parsing
    // failed (<name>)!") and throws LCError with that text. Reads "version".
    void validate(const LCXmlElement& e);
    // Builds the validated element and its children below the position.
    void build(const LCXmlElement& e, LNTreeInterface::iterator parent);
    // A "Connector" of the file being loaded becomes a map line between the
    // elements its ids name; one naming no device or node of the file is
    // skipped. Anything else is passed over.
    void loadConnectors(const LCXmlElement& e);

    // The file's text for the project as it is. Throws LCError when a value
    // cannot be stored.
    std::string toXml() const;

    // The file's kind text of a monitor loaded with a kind no table names,
    // while it still has kind 0; empty otherwise.
    std::string unknownKindText(const LNMonitor* monitor) const;

private:
    // The project as last saved or newly made; empty before, and after an
    // open, which keeps savedPieces_ instead.
    std::string savedXml_;
    // The project as last opened, as xmlPieces() gives it.
    std::vector<std::string> savedPieces_;
    bool piecesSaved_ = false;
    struct UnknownKindEntry
    {
        const LNMonitor* monitor;
        LNMonitorXml::UnknownKind kind;
    };

    // Tells the user and, with `raise`, throws LCError with the same text.
    void refuse(const std::string& text, bool raise = true);
    void validateElement(const LCXmlElement& e, const std::string& parent);
    // A name to save under; a file there is asked about once: the
    // question whether to replace a file changed on disk where this
    // program knows it, else whether to replace the file that exists. A
    // name that no save could replace is refused at once: empty, with
    // `refused` set.
    std::string askSavePath(bool& refused);
    // Whether platform::saveRefusal refuses `path`; the user is told why.
    bool refusedBeforeAsking(const std::string& path);
    // Tells the user (and the maintain log) that the save to `path` failed.
    void refuseSave(const std::string& path, const std::string& reason);
    static std::string changedQuestion(const std::string& path);
    // After an open or a save: a file every user may read whose text
    // (`xml`) holds passwords is said in the maintain log, at each open
    // and at the first save that finds it so; its mode stays as its
    // administrator set it.
    void sayIfEverybodyMayRead(const std::string& path, const std::string& xml);
    void sayEverybodyMayRead(const std::string& path);
    // The id an element of the file gets: its own, unless that is missing,
    // a root group's, out of range or already taken.
    int takeId(const LCXmlElement& e, std::optional<int>& fileId);
    void remember(const std::optional<int>& fileId, LNElement* element);
    int highestFileId(const LCXmlElement& e) const;
    LNTreeInterface::iterator insertGroup(std::unique_ptr<LNGroup>&& group, LNTreeInterface::iterator parent);
    void writeSubtree(LNTreeInterface::iterator at, LCXmlElement parent) const;
    // Writes the element alone (not its children); the empty handle for one
    // that writes nothing of its own (a root group).
    LCXmlElement writeOwn(LNElement* e, LCXmlElement parent) const;
    // The file's text in pieces: one per element that toXml writes directly
    // below "NetProject", in file order, each written as toXml writes it,
    // and last the map's lines. Two projects with equal pieces have equal
    // texts and the other way round. Written on several threads at once, so
    // nothing may change the tree meanwhile. Throws as toXml does.
    std::vector<std::string> xmlPieces() const;
    const LNMonitorXml::UnknownKind* unknownKindOf(const LNMonitor* monitor) const;
    const LCLanguage& language() const;

    LNTreeInterface* facade_;
    QplProjectTreeView* treeView_;
    QplProjectMapView* mapView_;
    QplProjectUser* user_;
    LCOptions* options_;
    const LCLanguage* language_;
    const ScramblerKey key_;
    std::string fileName_;
    // The file as it was when opened or last saved: what tells that another
    // program (the project file tool) saved over it since.
    platform::KnownFile knownFile_;
    // The file whose readers sayIfEverybodyMayRead said last.
    std::string everybodySaid_;
    // Whether the file openText read last lets every user read passwords.
    bool openedForEverybody_ = false;
    int version_ = 3;
    // Keyed by monitor id; the pointer tells a later monitor of the same id apart.
    std::map<int, UnknownKindEntry> unknownKinds_;

    // While a file is read: its path for the messages, and whether one was
    // shown already.
    std::string refusedPath_;
    bool refused_ = false;
    std::function<bool()> stopRequested_;
    std::function<void(const TextAround&)> notice_;
    // The stop request is asked for every this many elements.
    static constexpr int kStopAskEvery = 64;
    int sinceAsked_ = 0;
    bool stopped_ = false;
    // Monitors of the file being read whose interval or timeout is kept
    // unread, and what is said of the first.
    int unreadTimings_ = 0;
    std::string unreadTimingNotice_;

    // Only while a file is being built.
    std::set<int> usedIds_;
    std::map<int, LNElement*> fileIds_;  // the file's id -> the first element that bore it
    int nextFreshId_ = 5;
};
