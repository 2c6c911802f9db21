// Copying monitors of one device into other devices (tab "Copy monitors")
// and actions of one monitor into other monitors (tab "Copy actions"): the
// source (BaseElement), the list of what to copy with its marks, the walk
// over the checked targets and the copies themselves, made on the XML
// elements. GUI thread; owned by the window; holds handles into the
// document, so it is reset at every load.
#pragma once

#include "planwright/core/PWCheckMarks.h"
#include "planwright/core/PWDocument.h"

#include <functional>
#include <string>
#include <vector>

class PWCopier
{
public:
    // What a visitor of the walk asks for next.
    enum Visit { Continue = 0, SkipSubtree = 1, Stop = 2 };
    using Visitor = std::function<Visit(const LCXmlElement&)>;

    struct Result
    {
        bool refused = false;  // the new ids would pass the largest id: nothing copied
        int targets = 0;
        int copies = 0;
        // What undo needs: the copies in the order made, and the id counter
        // and changed mark from before.
        std::vector<LCXmlElement> made;
        std::int64_t nextIdBefore = 0;
        bool changedBefore = false;
    };

    PWCopier(PWDocument& doc, PWCheckMarks& marks) : doc_(doc), marks_(marks) {}

    // A load or tab switch chose nothing yet: no source, an empty list.
    void reset();
    void setTab(PWTab tab) { tab_ = tab; }
    PWTab tab() const { return tab_; }

    // vtvSelectChange: a device (tab 0) or a monitor (tab 1) becomes the
    // source and lists its monitors or actions by name, all unchecked;
    // anything else leaves no source and an empty list.
    void chooseSource(const LCXmlElement& e);
    LCXmlElement source() const { return base_; }
    const std::vector<std::string>& items() const { return items_; }
    bool itemChecked(std::size_t k) const { return k < checks_.size() && checks_[k]; }
    void setItemChecked(std::size_t k, bool checked);
    // "All": every item takes the mark.
    void setAllChecked(bool checked);

    // CheckAllow: a source, a checked item and a checked target (the source
    // itself counts here).
    bool canCopy() const;
    bool anyItemChecked() const;

    // TraverseNetworkTree: pre-order over the rows of this tab whose mark
    // is checked or mixed; unmarked rows are passed over with their rows.
    // True when a visitor ended the walk.
    bool traverse(const Visitor& visitor) const;
    // The copy targets in walk order: checked or mixed devices (tab 0) or
    // monitors (tab 1). A device whose monitors are partly checked shows
    // mixed in the copy-monitors tab and is a target there.
    std::vector<LCXmlElement> targets() const;

    // The copy command's work: every target but the source receives copies
    // of the checked items; refused, nothing changed, when the ids would
    // run out.
    Result copyToTargets();
    // Takes the copies of that command out again and puts the id counter
    // and the changed mark back: a copy lands only with the save that
    // follows it, so a retried command copies once.
    void undo(const Result& r);
    // The checked monitors of `source` appended to `target`, each with the
    // next id; a non-empty "computer" of its "Probe" names the target.
    // `made` (when given) receives the copies.
    int copyMonitors(const LCXmlElement& source, const LCXmlElement& target, std::vector<LCXmlElement>* made = nullptr);
    // The checked actions of `source` appended to `target`, unchanged.
    int copyActions(const LCXmlElement& source, const LCXmlElement& target, std::vector<LCXmlElement>* made = nullptr);

private:
    // The children of `e` the list stands for: its monitors or its actions.
    std::vector<LCXmlElement> listed(const LCXmlElement& e) const;
    bool isTarget(const LCXmlElement& e) const;
    int checkedCount() const;

    PWDocument& doc_;
    PWCheckMarks& marks_;
    PWTab tab_ = PWTab::CopyMonitors;
    LCXmlElement base_;
    std::vector<std::string> items_;
    std::vector<bool> checks_;
};
