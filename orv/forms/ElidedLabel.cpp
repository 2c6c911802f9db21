#include "forms/ElidedLabel.h"

#include "forms/PlainTips.h"
#include "views/QtText.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cmath>

ElidedLabel::ElidedLabel(Qt::TextElideMode elide, QWidget* parent) : QLabel(parent), elide_(elide)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

QSize ElidedLabel::minimumSizeHint() const
{
    const int margins = contentsMargins().left() + contentsMargins().right() + 2 * margin();
    // An empty one takes no width from its neighbours (the result beside
    // the panel's count).
    if (text().isEmpty())
        return {margins, lineHeight()};
    return {fontMetrics().horizontalAdvance(QStringLiteral("W…")) + margins, lineHeight()};
}

QSize ElidedLabel::sizeHint() const
{
    // QLabel's own measures the whole text, however long.
    const int margins = contentsMargins().left() + contentsMargins().right() + 2 * margin();
    // The exact advance rounded up: the whole advance rounded to the
    // nearest pixel may fall short of the text by a fraction, and the
    // label given that width cut it ("1 monitor in the li…").
    const int whole = static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(qtShown(text()))));
    return {std::max(minimumSizeHint().width(), whole + margins), lineHeight()};
}

int ElidedLabel::lineHeight() const
{
    return fontMetrics().height() + contentsMargins().top() + contentsMargins().bottom() + 2 * margin();
}

QString ElidedLabel::shownText() const
{
    // Of a long text only what a view shows at most is laid out.
    return fontMetrics().elidedText(qtShown(text()), elide_, contentsRect().width() - 2 * margin());
}

bool ElidedLabel::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        auto* help = static_cast<QHelpEvent*>(event);
        PlainTips::show(help->globalPos(), shownText() != text() ? text() : QString(), this);
        return true;
    }
    return QLabel::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent* event)
{
    (void)event;
    QPainter painter(this);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, room, static_cast<int>(alignment()), palette(), isEnabled(), shownText(),
                          foregroundRole());
}
