#include "forms/ElidedLabel.h"

#include "forms/PlainTips.h"
#include "views/QtText.h"

#include <QChar>
#include <QEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace {

// `text` on one line: each line break of every kind a blank.
QString oneLine(QString text)
{
    for (QChar& c : text)
        if (qtBreaksLine(c))
            c = QLatin1Char(' ');
    return text;
}

// The embeddings, overrides and isolates open where `end` stands in `text`,
// as `text` opened them (outermost first).
QString openBefore(const QString& text, qsizetype end)
{
    QString open;
    const auto isIsolate = [](QChar c) { return c.unicode() >= 0x2066 && c.unicode() <= 0x2068; };
    for (qsizetype at = 0; at < end; ++at) {
        const char16_t c = text.at(at).unicode();
        if ((c >= 0x202A && c <= 0x202E && c != 0x202C) || (c >= 0x2066 && c <= 0x2068)) {
            open += text.at(at);
        } else if (c == 0x202C) {
            if (!open.isEmpty() && !isIsolate(open.back()))
                open.chop(1);
        } else if (c == 0x2069 && std::any_of(open.begin(), open.end(), isIsolate)) {
            while (!isIsolate(open.back()))
                open.chop(1);
            open.chop(1);
        }
    }
    return open;
}

// Of one-line `text`, what fits `width` with "…" where it is cut (`elide`:
// at the end, the start or in the middle). Each kept piece reads as it did
// in the whole text, and what a piece opened is closed before the "…", so
// the cut never carries one part's direction over another.
QString elidedLine(const QString& text, const QFontMetrics& metrics, int width, Qt::TextElideMode elide)
{
    if (elide == Qt::ElideNone || metrics.horizontalAdvance(text) <= width)
        return text;
    const QChar dots(0x2026);
    const auto head = [&](qsizetype n) {
        if (n > 0 && n < text.size() && text.at(n - 1).isHighSurrogate())
            --n;
        return bidiClosed(text.left(n));
    };
    const auto tail = [&](qsizetype n) {
        if (n > 0 && n < text.size() && text.at(text.size() - n).isLowSurrogate())
            --n;
        return bidiClosed(openBefore(text, text.size() - n) + text.right(n));
    };
    const auto cut = [&](qsizetype kept) {
        switch (elide) {
        case Qt::ElideLeft:
            return dots + tail(kept);
        case Qt::ElideMiddle:
            return head((kept + 1) / 2) + dots + tail(kept / 2);
        default:
            return head(kept) + dots;
        }
    };
    qsizetype low = 0;
    qsizetype high = text.size() - 1;
    while (low < high) {
        const qsizetype middle = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(cut(middle)) <= width)
            low = middle;
        else
            high = middle - 1;
    }
    return cut(low);
}

} // namespace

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
    const int whole = static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(oneLine(qtCut(text())))));
    return {std::max(minimumSizeHint().width(), whole + margins), lineHeight()};
}

int ElidedLabel::lineHeight() const
{
    return fontMetrics().height() + contentsMargins().top() + contentsMargins().bottom() + 2 * margin();
}

QString ElidedLabel::shownText() const
{
    // Of a long text only what a view shows at most is laid out, on the
    // one line the label has.
    return elidedLine(oneLine(qtCut(text())), fontMetrics(), contentsRect().width() - 2 * margin(), elide_);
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
