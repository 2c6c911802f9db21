// The check marks of the target tree, held by element rather than by row,
// so that the walk reaches rows never shown and a tab switch changes no
// mark. Marks follow the fullest row structure (devices with their
// monitors); a device whose monitors are partly checked is mixed in every
// tab. GUI thread; owned by the window beside the document.
#pragma once

#include "planwright/core/PWDocument.h"

#include <unordered_map>

enum class PWCheck { Unchecked, Checked, Mixed };

class PWCheckMarks
{
public:
    explicit PWCheckMarks(const PWDocument& doc) : doc_(doc) {}

    PWCheck state(const LCXmlElement& e) const;
    // The user checks or unchecks a row: it and everything below it take
    // the mark, the rows above it follow (mixed when their rows differ).
    void set(const LCXmlElement& e, bool checked);
    // An element just made (a copy, a new group) is checked when the row
    // it was made under is checked, unchecked otherwise.
    void adopt(const LCXmlElement& made);
    // After rows below `parent` were moved in or out: it and the rows above
    // it follow their rows again. A moved row keeps its own mark.
    void settle(const LCXmlElement& parent);
    // Before an element leaves the document: its marks and those below go,
    // so a later element at the same place in memory starts unchecked.
    void forget(const LCXmlElement& e);
    // A load: no marks at all.
    void clear() { marks_.clear(); }

private:
    std::vector<LCXmlElement> rows(const LCXmlElement& e) const;
    void setBelow(const LCXmlElement& e, PWCheck mark);
    void mark(const LCXmlElement& e, PWCheck mark);

    const PWDocument& doc_;
    std::unordered_map<const void*, PWCheck> marks_;  // by element handle; absent: unchecked
};
