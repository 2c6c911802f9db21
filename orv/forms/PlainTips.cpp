#include "forms/PlainTips.h"

#include "forms/WholeTextBox.h"
#include "views/QtText.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPointer>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QStyleOptionViewItem>
#include <QStringList>
#include <QToolTip>

#include <algorithm>

namespace {

const char* const kOwnTips = "orvOwnTips";

// The width of a tooltip's line, at the most: a tooltip lays rich text out
// about eighty characters wide; a run wider than this gets break
// opportunities, so no word runs past the tooltip's edge.
int tipLine()
{
    const QFontMetrics metrics(QToolTip::font());
    return std::max(50, metrics.averageCharWidth() * 60);
}

// The lines a tooltip shows at most: a text of hundreds of lines made one
// taller than the screen, its head above the screen's top edge.
constexpr int kTipLines = 24;

// The lines `text` takes in a tooltip's line (its break opportunities
// made), one at least.
int linesOf(const QString& text, const QFontMetrics& metrics)
{
    const QRect need = metrics.boundingRect(QRect(0, 0, tipLine(), 1 << 20), Qt::TextWordWrap, text);
    return std::max(1, (need.height() + metrics.lineSpacing() - 1) / metrics.lineSpacing());
}

// The lines of `text`, parted at every kind of line break (as lineBreakAt
// knows them: "\r\n" is one).
QStringList textLines(const QString& text)
{
    QStringList lines(QString{});
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar c = text.at(at);
        if (c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == QChar(0x85) || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator) {
            if (c == '\r' && at + 1 < text.size() && text.at(at + 1) == '\n')
                ++at;
            lines.append(QString{});
        } else {
            lines.last() += c;
        }
    }
    return lines;
}

// Of `line`, the longest start that with "…" behind it takes at most
// `room` lines (break opportunities made).
QString lineStartWithin(const QString& line, int room, const QFontMetrics& metrics)
{
    qsizetype low = 0;
    qsizetype high = line.size();
    while (low < high) {
        const qsizetype middle = (low + high + 1) / 2;
        if (linesOf(breakableText(line.left(middle) + QChar(0x2026), metrics, tipLine()), metrics) <= room)
            low = middle;
        else
            high = middle - 1;
    }
    if (low > 0 && line.at(low - 1).isHighSurrogate())
        --low;
    return breakableText(line.left(low) + QChar(0x2026), metrics, tipLine());
}

} // namespace

void PlainTips::install()
{
    // One per application object (a test makes several in turn); the
    // application deletes it with itself.
    static QPointer<PlainTips> installed;
    auto* app = QCoreApplication::instance();
    if (!app || installed)
        return;
    installed = new PlainTips(app);
    app->installEventFilter(installed);
}

QString PlainTips::tipPart(const QString& plain, int most)
{
    const QFontMetrics metrics(QToolTip::font());
    // A part given less room than a whole tooltip gets fewer lines too.
    const int room = std::max(2, kTipLines * std::min(most, kShownCharacters) / kShownCharacters);
    QStringList shown;
    int used = 0;
    // Each line shown is isolated on its own: the lines of a part and the
    // tooltip's own words around it are one paragraph of the tooltip.
    for (const QString& line : textLines(qtCut(plain, most))) {
        const QString broken = breakableText(line, metrics, tipLine());
        const int takes = linesOf(broken, metrics);
        if (used + takes <= room) {
            shown << bidiIsolated(broken).toHtmlEscaped();
            used += takes;
            continue;
        }
        // The rest is cut: the whole text is the view's copy or dialog.
        if (used < room)
            shown << bidiIsolated(lineStartWithin(line, room - used, metrics)).toHtmlEscaped();
        else
            shown.last() += QChar(0x2026);
        break;
    }
    return shown.join(QLatin1String("<br>"));
}

QString PlainTips::tipText(const QString& plain)
{
    // Rich text, so the tooltip wraps its lines; the text itself is escaped.
    return plain.isEmpty() ? QString() : QLatin1String("<qt>") + tipPart(plain) + QLatin1String("</qt>");
}

void PlainTips::show(const QPoint& globalPos, const QString& plain, QWidget* widget, const QRect& rect, int msecs)
{
    if (plain.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(globalPos, tipText(plain), widget, rect, msecs);
}

bool PlainTips::cellCut(const QAbstractItemView* view, const QModelIndex& index)
{
    const QAbstractItemDelegate* delegate = view->itemDelegateForIndex(index);
    if (!delegate || !index.isValid())
        return false;
    // As the view hands an item to its delegate (the view's own item option
    // is protected).
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.widget = view;
    option.font = view->font();
    option.fontMetrics = view->fontMetrics();
    option.textElideMode = view->textElideMode();
    const int side = view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view);
    option.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(side, side);
    // A view's own delegate may give no row more than the view's width: the
    // text's own need is a plain delegate's measure.
    const int needs = std::max(delegate->sizeHint(option, index).width(), QStyledItemDelegate().sizeHint(option, index).width());
    return needs > view->visualRect(index).width();
}

void PlainTips::keepOwnTips(QWidget* viewport)
{
    viewport->setProperty(kOwnTips, true);
}

bool PlainTips::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    const auto* help = static_cast<QHelpEvent*>(event);
    auto* view = qobject_cast<QAbstractItemView*>(widget->parentWidget());
    if (view && view->viewport() == widget) {
        if (widget->property(kOwnTips).toBool())
            return false;
        const QModelIndex index = view->indexAt(help->pos());
        QString tip = index.data(Qt::ToolTipRole).toString();
        if (tip.isEmpty() && cellCut(view, index))
            tip = index.data(Qt::DisplayRole).toString();
        show(help->globalPos(), tip, widget, view->visualRect(index));
        return true;
    }
    if (widget->toolTip().isEmpty())
        return false;  // the widget's own (a label that shows its cut text)
    show(help->globalPos(), widget->toolTip(), widget, {}, widget->toolTipDuration());
    return true;
}
