// Keeping a window within reach: a place kept from a larger screen, or from
// a screen that is gone, would open a window partly or wholly where the
// user cannot reach its title bar or its edges.
#pragma once

#include <QRect>

class QScreen;

// The screen that holds the largest part of `frame`; the primary screen
// when none holds any of it. Null only without any screen.
QScreen* screenHolding(const QRect& frame);

// `frame` moved onto `area`, and no larger than it: a frame that fits keeps
// its size and moves no further than it must; one that does not is cut to
// the area and stands at its top left corner.
QRect fitOnScreen(const QRect& frame, const QRect& area);

// True when `frame` fills `area` (a work area) as a maximised window does:
// nine tenths of its width and of its height at least, so a window
// manager's own margins still count as filling it.
bool fillsArea(const QRect& frame, const QRect& area);
