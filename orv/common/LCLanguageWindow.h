// What the language manager needs of a window: its captions and hints set
// from a language file section, and its controls reset to the built-in
// dialog defaults. The Qt windows implement it; the manager stays free of
// any window library. Called on the GUI thread only.
#pragma once

#include <string>

class LCDialogDefaults;
class LCLanguageFile;

class LCLanguageWindow
{
public:
    virtual ~LCLanguageWindow() = default;

    // From `section` (the window key + ".Captions"): "Caption" for the
    // window, each control's name for its caption, name + 1, 2, ... for the
    // columns or items of a list. An empty or missing value gives back the
    // window's own text where an earlier file replaced it, else changes
    // nothing.
    virtual void applyCaptions(const LCLanguageFile& file, const std::string& section) = 0;
    // From `section` (the window key + ".Hints"): each control's name for its
    // hint. Empty or missing values as for the captions.
    virtual void applyHints(const LCLanguageFile& file, const std::string& section) = 0;
    // Every edit, spin box, combo box, check box, radio button, checkable
    // item and date field takes the default under prefix + its name, or its
    // empty value when there is none.
    virtual void applyDefaults(const LCDialogDefaults& defaults, const std::string& prefix) = 0;
};
