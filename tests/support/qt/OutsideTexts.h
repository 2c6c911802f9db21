// A sweep over everything a window shows, for texts that came from outside
// (a name, a result, a description) and are long: found by walking the
// window's widgets, so a view added later is swept too. GUI thread; the
// window shown and laid out.
#pragma once

#include <QString>

#include <string>
#include <vector>

class QFont;
class QPoint;
class QWidget;

namespace OutsideTexts {

// The faults under `window` where a text holding `marker` shows (`marker`
// is the start of the long text, markup included): a cell, label or
// tooltip with more of it than a view shows at most, a column wider than
// its view, a label or tooltip beyond the screen, a tooltip that read the
// text as markup or runs past the screen's edge. Every visible item view
// and label is looked at; tooltips are asked for as the user does (a
// pointer resting on each cell that shows the text, and on a grid over
// every other widget). `found` counts the places that showed the marker.
// A cell of an item view holds no line break (a row is one line).
//
// With `end` given (how the outside text ends, where it holds right-to-left
// letters or bidirectional controls), each text that shows it is laid out
// as it is shown, and every word outside of it (the program's own, and
// plain names beside it) must read left to right: a text from outside
// that reversed the words after it is a fault.
std::vector<std::string> faults(QWidget* window, const QString& marker, int& found, const QString& end = {});

// The text of the tooltip `widget` shows while the pointer rests at `at`
// (a point of it), as the reader sees it: markup read, the lines it shows
// parted by line breaks, without break opportunities. Empty for none.
QString tipShownAt(QWidget* widget, const QPoint& at);

// Where `text`, laid out on one left-to-right line in `font` as a label
// shows it, has a word outside the outside text (from `marker` to `end`)
// that reads right to left; empty where every such word reads in order.
std::string misorderedWords(const QString& text, const QFont& font, const QString& marker, const QString& end);

// Clicks (press and release, posted as the window system does) the first
// cell of every visible item view under `window` that shows `marker`, and
// the faults where the view did not take the click in the event loop: its
// current cell stayed elsewhere.
std::vector<std::string> unansweredClicks(QWidget* window, const QString& marker);

} // namespace OutsideTexts
