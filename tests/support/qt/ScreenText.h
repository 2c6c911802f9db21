// What a window shows, read from its widgets' geometry as drawn: texts cut
// by their widget, and the caption beside an input. For offscreen GUI
// tests; call after the window is shown and its layout has run. GUI thread.
#pragma once

#include <string>
#include <vector>

class QLineEdit;
class QWidget;

namespace ScreenText {

// Every visible label, button (push, tool, check, radio), group box title,
// item-view column header and cell of a list, tree or table (the rows in
// view, against what the cell's delegate asks for) under `window` (itself
// included) whose text does not fit in the space it is given, as
// "objectName: text (needs N, has M)". Word-wrapped labels count as cut when their wrapped height does
// not fit, or when a run in them has nowhere to break and is wider than the
// label. A cell longer than its view may take is not cut when its column
// takes its share of the view and its tooltip shows the whole text. A
// one-line text drawn over another, or over what a picture under
// it shows (a title drawn in it), counts as cut too.
std::vector<std::string> cutTexts(QWidget* window);

// The inputs under `root` a user types or picks in: line edits (not those
// inside a list or spin box), lists, spin and date/time edits, memos and
// sliders; visible ones only.
std::vector<QWidget*> visibleInputs(QWidget* root);

// The caption a reader sees for `input`: the nearest visible label, check
// box or radio button with text that sits to its left on its line inside
// `root`; null without one.
QWidget* captionBeside(QWidget* root, QWidget* input);

// The width a line edit gives its text (inside its frame and margins): a
// text wider than this scrolls, and the user sees only part of it.
int textRoom(const QLineEdit* edit);

// The text of a caption widget (label or button) as it reads on screen,
// without the mnemonic's ampersand.
std::string textOf(const QWidget* caption);

} // namespace ScreenText
