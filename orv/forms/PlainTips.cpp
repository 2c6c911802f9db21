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
    const QString bounded = qtShown(plain, most);
    QString html = breakableText(bounded, QFontMetrics(QToolTip::font()), tipLine()).toHtmlEscaped();
    html.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    html.replace(QLatin1Char('\r'), QLatin1String("<br>"));
    return html;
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
