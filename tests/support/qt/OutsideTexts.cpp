#include "qt/OutsideTexts.h"

#include "views/QtText.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFont>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>
#include <QTreeView>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace {

// A cell, label or tooltip may hold a few names cut to what a view shows
// ("monitor @ device [address]"), never the whole of a long one.
constexpr int kMostCharacters = 4 * kShownCharacters + 100;

std::string nameOf(const QWidget* w)
{
    std::string name = w->metaObject()->className();
    for (const QWidget* up = w; up; up = up->parentWidget())
        if (!up->objectName().isEmpty() && !up->objectName().startsWith("qt_")) {
            name += " in " + up->objectName().toStdString();
            break;
        }
    return name;
}

QRect screenOf(const QWidget* w)
{
    const QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return screen->availableGeometry();
}

// What the reader sees of a label's text: markup read as Qt reads it, and
// without the break opportunities a wrapped text has.
QString readText(const QLabel* label)
{
    QString text = label->text();
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (rich) {
        QTextDocument doc;
        doc.setHtml(text);
        text = doc.toPlainText();
    }
    return text.remove(QChar(0x200B));
}

// The places in `line` where the outside text shows: from each marker to
// the end after it (to the line's end where it is cut).
std::vector<std::pair<qsizetype, qsizetype>> outsideRanges(const QString& line, const QString& marker,
                                                           const QString& end)
{
    std::vector<std::pair<qsizetype, qsizetype>> ranges;
    for (qsizetype from = line.indexOf(marker); from >= 0; from = line.indexOf(marker, from + 1)) {
        const qsizetype to = line.indexOf(end, from);
        ranges.emplace_back(from, to < 0 ? line.size() : to + end.size());
        if (to < 0)
            break;
        from = to;
    }
    return ranges;
}

bool isWordCharacter(QChar c)
{
    return c.unicode() < 0x80 && c.isLetterOrNumber();
}

// Where in `text`, laid out in `layout` (one paragraph), a word outside the
// outside text does not read left to right: of two letters or digits one
// after the other in the text, on one line and with no outside text
// between them, the second is left of the first. Empty where all read so.
std::string misordered(const QString& text, const QTextLayout& layout, const QString& marker, const QString& end)
{
    const auto ranges = outsideRanges(text, marker.left(12), end);
    const auto outside = [&](qsizetype at) {
        return std::any_of(ranges.begin(), ranges.end(), [at](const auto& r) { return at >= r.first && at < r.second; });
    };
    qsizetype last = -1;
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (outside(at)) {
            last = -1;
            continue;
        }
        if (!isWordCharacter(text.at(at)))
            continue;
        if (last >= 0) {
            const QTextLine before = layout.lineForTextPosition(static_cast<int>(last));
            const QTextLine line = layout.lineForTextPosition(static_cast<int>(at));
            if (before.isValid() && line.isValid() && before.lineNumber() == line.lineNumber() &&
                line.cursorToX(static_cast<int>(at)) <= before.cursorToX(static_cast<int>(last)))
                return "\"" + text.mid(last, at - last + 1).toStdString() + "\" reads right to left in \"" +
                       text.toStdString() + "\"";
        }
        last = at;
    }
    return {};
}

// The same for a plain text on one line (a cell, a plain label).
std::string misorderedLine(const QString& text, const QFont& font, const QString& marker, const QString& end)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
        line.setLineWidth(1e6);
    layout.endLayout();
    return misordered(text, layout, marker, end);
}

// The same for a label's text, rich or plain, laid out `width` wide as it
// shows (a tooltip wraps): each paragraph of it.
std::string misorderedLabel(const QLabel* label, const QString& marker, const QString& end)
{
    const QString text = label->text();
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (!rich)
        return misorderedLine(text, label->font(), marker, end);
    QTextDocument doc;
    doc.setDefaultFont(label->font());
    doc.setHtml(text);
    doc.setTextWidth(label->contentsRect().width());
    (void)doc.size();  // lays every paragraph out
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        if (const std::string fault = misordered(block.text(), *block.layout(), marker, end); !fault.empty())
            return fault;
    return {};
}

QLabel* shownTip()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            return qobject_cast<QLabel*>(w);
    return nullptr;
}

// Qt hides a tooltip after a delay: gone at once, the next one asked for
// is the only one shown.
void hideTips()
{
    while (QLabel* tip = shownTip())
        tip->hide();
}

// Rests the pointer at `at` in `widget` and checks the tooltip it shows, if
// any, and whether it holds the marker.
void askTip(QWidget* widget, const QPoint& at, const QString& marker, const std::string& where,
            std::vector<std::string>& faults, int& found, const QString& end)
{
    hideTips();
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &help);
    QLabel* tip = shownTip();
    if (!tip)
        return;
    const QString read = readText(tip);
    // A few characters of the marker tell the long text from other tips.
    if (!read.contains(marker.left(12)) && !read.contains(marker.mid(1, 12)))
        return;
    ++found;
    const std::string name = "tooltip of " + where;
    if (!read.contains(marker.left(12)))
        faults.push_back(name + ": read as markup: " + read.left(40).toStdString());
    if (read.size() > kMostCharacters)
        faults.push_back(name + ": " + std::to_string(read.size()) + " characters");
    if (!end.isEmpty())
        if (const std::string fault = misorderedLabel(tip, marker, end); !fault.empty())
            faults.push_back(name + ": " + fault);
    // The tooltip's own rectangle: Qt keeps it on the screen, while the
    // offscreen platform gives every window a frame of two pixels that a
    // tooltip has on no desktop (one at the screen's edge reached past it).
    if (!screenOf(tip).contains(tip->geometry())) {
        const QRect frame = tip->geometry();
        const QRect screen = screenOf(tip);
        const auto text = [](const QRect& r) {
            return std::to_string(r.width()) + " x " + std::to_string(r.height()) + " at " + std::to_string(r.x()) + ", " +
                   std::to_string(r.y());
        };
        faults.push_back(name + ": beyond the screen (" + text(frame) + " on a screen of " + text(screen) + ")");
    }
    hideTips();
}

void sweepView(QAbstractItemView* view, const QString& marker, std::vector<std::string>& faults, int& found,
               const QString& end)
{
    const std::string where = nameOf(view);
    QWidget* viewport = view->viewport();
    const int room = viewport->width();
    std::vector<int> xs;
    if (auto* tree = qobject_cast<QTreeView*>(view)) {
        QHeaderView* header = tree->header();
        for (int column = 0; column < header->count(); ++column) {
            if (header->isSectionHidden(column))
                continue;
            if (header->count() - header->hiddenSectionCount() > 1 && header->sectionSize(column) > room)
                faults.push_back(where + ": column " + std::to_string(column) + " is " +
                                 std::to_string(header->sectionSize(column)) + " wide in a view of " +
                                 std::to_string(room));
            const int x = header->sectionViewportPosition(column) + std::min(header->sectionSize(column), room) / 2;
            if (x >= 0 && x < room)
                xs.push_back(x);
        }
    } else {
        xs.push_back(room / 2);
    }
    std::set<QPersistentModelIndex> seen;
    for (int y = 1; y < viewport->height(); y += 3)
        for (int x : xs) {
            const QModelIndex index = view->indexAt(QPoint(x, y));
            if (!index.isValid() || !seen.insert(index).second)
                continue;
            const QString text = index.data(Qt::DisplayRole).toString();
            if (!text.contains(marker.left(12)))
                continue;
            ++found;
            if (text.size() > kMostCharacters)
                faults.push_back(where + ": a cell of " + std::to_string(text.size()) + " characters");
            if (std::any_of(text.begin(), text.end(), qtBreaksLine))
                faults.push_back(where + ": a cell of more than one line: " + text.left(80).toStdString());
            if (!end.isEmpty())
                if (const std::string fault = misorderedLine(text, view->font(), marker, end); !fault.empty())
                    faults.push_back(where + ": " + fault);
            // A tree's one column may reach past the view by a deep row's
            // indentation, never past the screen.
            if (view->visualRect(index).width() > screenOf(view).width())
                faults.push_back(where + ": a cell " + std::to_string(view->visualRect(index).width()) +
                                 " wide on a screen of " + std::to_string(screenOf(view).width()));
            const QRect cell = view->visualRect(index).intersected(viewport->rect());
            if (cell.isEmpty())
                continue;
            int tips = 0;
            askTip(viewport, cell.center(), marker, where, faults, tips, end);
            // Cut or whole, a cell of a long name shows it, or its start, in a tooltip.
            if (tips == 0 && text.size() > 100)
                faults.push_back(where + ": a cell of a long text has no tooltip");
            found += tips;
        }
}

bool isLeaf(const QWidget* w)
{
    for (const QObject* child : w->children())
        if (child->isWidgetType() && static_cast<const QWidget*>(child)->isVisible())
            return false;
    return true;
}

} // namespace

namespace OutsideTexts {

std::vector<std::string> faults(QWidget* window, const QString& marker, int& found, const QString& end)
{
    std::vector<std::string> faults;
    const QRect screen = screenOf(window);
    // Held weakly: a tooltip asked for may replace widgets (a view's rows).
    QList<QPointer<QWidget>> widgets{window};
    for (QWidget* w : window->findChildren<QWidget*>())
        widgets.append(w);
    for (const QPointer<QWidget>& held : widgets) {
        QWidget* w = held.data();
        if (!w || !w->isVisible() || w->visibleRegion().isEmpty())
            continue;
        const std::string where = nameOf(w);
        if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
            sweepView(view, marker, faults, found, end);
            continue;
        }
        if (auto* label = qobject_cast<QLabel*>(w)) {
            const QString read = readText(label);
            if (read.contains(marker.left(12)) || label->text().contains(marker.left(12))) {
                ++found;
                if (!read.contains(marker.left(12)))
                    faults.push_back(where + ": read as markup");
                if (label->text().size() > kMostCharacters)
                    faults.push_back(where + ": " + std::to_string(label->text().size()) + " characters");
                const QRect shown(label->mapToGlobal(QPoint(0, 0)), label->size());
                if (!screen.contains(shown))
                    faults.push_back(where + ": beyond the screen");
                if (!end.isEmpty())
                    if (const std::string fault = misorderedLabel(label, marker, end); !fault.empty())
                        faults.push_back(where + ": " + fault);
                askTip(label, label->rect().center(), marker, where, faults, found, end);
            }
            continue;
        }
        // Any other widget that paints texts of its own (the map): its
        // tooltips wherever the pointer may rest.
        if (!isLeaf(w) || qobject_cast<QAbstractItemView*>(w->parentWidget()))
            continue;
        const QRect region = w->visibleRegion().boundingRect();
        for (int y = region.top() + 4; y < region.bottom(); y += 16)
            for (int x = region.left() + 4; x < region.right(); x += 16)
                askTip(w, QPoint(x, y), marker, where, faults, found, end);
    }
    if (window->frameGeometry().width() > screen.width())
        faults.push_back("the window is wider than the screen");
    return faults;
}

QString tipShownAt(QWidget* widget, const QPoint& at)
{
    hideTips();
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &help);
    const QLabel* tip = shownTip();
    const QString read = tip ? readText(tip) : QString();
    hideTips();
    return read;
}

std::string misorderedWords(const QString& text, const QFont& font, const QString& marker, const QString& end)
{
    return misorderedLine(text, font, marker, end);
}

std::vector<std::string> unansweredClicks(QWidget* window, const QString& marker)
{
    std::vector<std::string> faults;
    for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>()) {
        if (!view->isVisible() || view->visibleRegion().isEmpty())
            continue;
        QWidget* viewport = view->viewport();
        QModelIndex target;
        for (int y = 1; y < viewport->height() && !target.isValid(); y += 3)
            for (int x = 2; x < viewport->width() && !target.isValid(); x += 24)
                if (const QModelIndex index = view->indexAt(QPoint(x, y));
                    index.isValid() && index.data(Qt::DisplayRole).toString().contains(marker.left(12)))
                    target = index.siblingAtColumn(0);
        if (!target.isValid())
            continue;
        const QPersistentModelIndex wanted(target);
        const QPoint at = view->visualRect(target).intersected(viewport->rect()).center();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            QCoreApplication::postEvent(viewport,
                                        new QMouseEvent(type, at, viewport->mapToGlobal(at), Qt::LeftButton,
                                                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                        Qt::NoModifier));
        if (!QTest::qWaitFor([&] { return !wanted.isValid() || view->currentIndex().siblingAtColumn(0) == wanted; },
                             60000))
            faults.push_back(nameOf(view) + ": the click was not taken");
    }
    return faults;
}

} // namespace OutsideTexts
