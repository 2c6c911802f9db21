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

// Of `text`, its first n code units, with what they open closed.
QString keptHead(const QString& text, qsizetype n)
{
    if (n > 0 && n < text.size() && text.at(n - 1).isHighSurrogate())
        --n;
    return bidiClosed(text.left(n));
}

// Of `text`, its last n code units, reading as they did in the whole text.
QString keptTail(const QString& text, qsizetype n)
{
    if (n > 0 && n < text.size() && text.at(text.size() - n).isLowSurrogate())
        --n;
    return bidiClosed(openBefore(text, text.size() - n) + text.right(n));
}

// `text` cut to `kept` code units and "…" (`elide`: at the end, the start
// or in the middle).
QString keptPart(const QString& text, qsizetype kept, Qt::TextElideMode elide)
{
    const QChar dots(0x2026);
    switch (elide) {
    case Qt::ElideLeft:
        return dots + keptTail(text, kept);
    case Qt::ElideMiddle:
        return keptHead(text, (kept + 1) / 2) + dots + keptTail(text, kept / 2);
    default:
        return keptHead(text, kept) + dots;
    }
}

// The most code units of `text` that `fits` takes once cut (keptPart), 0
// when none does.
template <class Fits>
qsizetype mostKept(const QString& text, Fits fits)
{
    qsizetype low = 0;
    qsizetype high = text.size() - 1;
    while (low < high) {
        const qsizetype middle = (low + high + 1) / 2;
        if (fits(middle))
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

// Of one-line `text`, what fits `width` with "…" where it is cut (`elide`:
// at the end, the start or in the middle). Each kept piece reads as it did
// in the whole text, and what a piece opened is closed before the "…", so
// the cut never carries one part's direction over another.
QString elidedLine(const QString& text, const QFontMetrics& metrics, int width, Qt::TextElideMode elide)
{
    if (elide == Qt::ElideNone || metrics.horizontalAdvance(text) <= width)
        return text;
    const auto cut = [&](qsizetype kept) { return keptPart(text, kept, elide); };
    return cut(mostKept(text, [&](qsizetype kept) { return metrics.horizontalAdvance(cut(kept)) <= width; }));
}

// Of one-line `before` + `part` + `after`, what fits `width`: the whole,
// or with `part` (a path, a name) cut in its middle so that the words
// around it stay whole. When even those with "…" for the part do not fit,
// that line is cut as `elide` says.
QString elidedAround(const QString& before, const QString& part, const QString& after, const QFontMetrics& metrics,
                     int width, Qt::TextElideMode elide)
{
    const QString whole = before + part + after;
    if (metrics.horizontalAdvance(whole) <= width)
        return whole;
    const auto with = [&](qsizetype kept) { return before + keptPart(part, kept, Qt::ElideMiddle) + after; };
    if (metrics.horizontalAdvance(with(0)) > width)
        return elidedLine(with(0), metrics, width, elide);
    return with(mostKept(part, [&](qsizetype kept) { return metrics.horizontalAdvance(with(kept)) <= width; }));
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

void ElidedLabel::setTextAround(const QString& before, const QString& part, const QString& after)
{
    around_ = before + part + after;
    partFrom_ = before.size();
    partLength_ = part.size();
    setText(around_);
}

void ElidedLabel::setTextAround(const QString& sentence, const QString& part)
{
    const qsizetype at = sentence.indexOf(QLatin1String("%1"));
    if (at < 0)
        setTextAround(sentence, QString(), QString());
    else
        setTextAround(sentence.left(at), part, sentence.mid(at + 2));
}

QString ElidedLabel::shownText() const
{
    // Of a long text only what a view shows at most is laid out, on the
    // one line the label has.
    const int width = contentsRect().width() - 2 * margin();
    // A text set since by setText has no part of its own.
    if (partLength_ > 0 && text() == around_) {
        const QString before = oneLine(qtCut(around_.left(partFrom_)));
        const QString part = oneLine(qtCut(around_.mid(partFrom_, partLength_)));
        const QString after = oneLine(qtCut(around_.mid(partFrom_ + partLength_)));
        return elidedAround(before, part, after, fontMetrics(), width, elide_);
    }
    return elidedLine(oneLine(qtCut(text())), fontMetrics(), width, elide_);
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
