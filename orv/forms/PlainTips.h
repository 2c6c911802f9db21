// Tooltips of texts that came from outside (names, results, descriptions,
// file names): shown as plain text, never read as markup, cut to what a
// view shows at most and wrapped within the screen even where a long word
// has no space. One filter on the application serves every widget and item
// view of both programs, so a view added later needs nothing of its own:
// a widget's tooltip reads as plain text, and a cell an item view shows cut
// ("…") has its text as its tooltip. GUI thread.
#pragma once

#include "views/QtText.h"

#include <QObject>
#include <QRect>
#include <QString>

class QAbstractItemView;
class QModelIndex;
class QPoint;
class QWidget;

class PlainTips final : public QObject
{
public:
    // Installs the filter on the application; again does nothing.
    static void install();

    // The tooltip's own text for `plain`: markup escaped, cut to what a
    // view shows, line breaks of every kind kept, and a break opportunity
    // within every run of characters too wide for a tooltip's line; cut
    // again, with "…", where it would take more than a few lines (a part
    // gets fewer lines for fewer characters).
    static QString tipText(const QString& plain);
    // The same for a part of a tooltip that has markup of its own, cut to
    // `most` characters (a tooltip of several names gives each less room).
    static QString tipPart(const QString& plain, int most = kShownCharacters);

    // Shows `plain` as the tooltip of `widget` at `globalPos` (while the
    // pointer stays within `rect`, when given); an empty text hides it.
    static void show(const QPoint& globalPos, const QString& plain, QWidget* widget, const QRect& rect = {},
                     int msecs = -1);

    // Whether `view` shows `index`'s text cut.
    static bool cellCut(const QAbstractItemView* view, const QModelIndex& index);

    // The viewport of a view whose owner shows rich tooltips of its own,
    // built from tipPart() (the monitor list's hint).
    static void keepOwnTips(QWidget* viewport);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};
