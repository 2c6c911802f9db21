#include "forms/WholeTextBox.h"

#include "views/QtText.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QShowEvent>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

constexpr QChar kBreakOpportunity(0x200B);

// The width a message box wraps its text at, at the least: Qt's box lays a
// long text out at half the screen, at most 500 pixels wide.
int narrowestBoxLine(const QWidget* owner)
{
    QScreen* screen = owner ? owner->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->availableGeometry().width() : 800;
    return std::max(100, std::min(screenWidth / 2, 500) - 20);
}

// Whether a line may break at `c` without help. Only spaces are counted:
// a run with a dash or a slash may or may not break there, and gets
// opportunities of its own when it is too wide.
bool breaksLine(QChar c)
{
    return c.isSpace() || c == kBreakOpportunity;
}

QString withBreaksBetweenCharacters(const QString& run)
{
    QString out;
    out.reserve(run.size() * 2);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, run);
    qsizetype from = 0;
    for (qsizetype to = graphemes.toNextBoundary(); to > 0; to = graphemes.toNextBoundary()) {
        if (from > 0)
            out += kBreakOpportunity;
        out += run.mid(from, to - from);
        from = to;
    }
    return out;
}

} // namespace

QString breakableText(const QString& text, const QFontMetrics& metrics, int widest)
{
    QString out;
    out.reserve(text.size());
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && !breaksLine(text[end]))
            ++end;
        const QString run = text.mid(start, end - start);
        out += metrics.horizontalAdvance(run) > widest ? withBreaksBetweenCharacters(run) : run;
        if (end < text.size())
            out += text[end];
        start = end + 1;
    }
    return out;
}

void keepCopiesWhole(QLabel* label)
{
    static const char* const kWatched = "orvCopiesWhole";
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || label->property(kWatched).toBool())
        return;
    label->setProperty(kWatched, true);
    // The label's own copy (Ctrl+C, its menu's Copy, the X selection a drag
    // makes) takes the selection as laid out: it is put back without the
    // break opportunities.
    QObject::connect(clipboard, &QClipboard::changed, label, [label, clipboard](QClipboard::Mode mode) {
        const QString selected = label->selectedText();
        if (selected.contains(kBreakOpportunity) && clipboard->text(mode) == selected)
            clipboard->setText(QString(selected).remove(kBreakOpportunity), mode);
    });
}

void setWholeText(QLabel* label, const QString& text)
{
    label->setTextFormat(Qt::PlainText);
    keepCopiesWhole(label);
    label->setText(breakableText(text, label->fontMetrics(), std::max(50, label->contentsRect().width())));
}

WholeTextBox::WholeTextBox(Icon icon, const QString& title, const QString& text, StandardButtons buttons,
                           QWidget* owner)
    : QMessageBox(icon, title, QString(), buttons, owner), text_(text)
{
    setTextFormat(Qt::PlainText);
    auto* label = findChild<QLabel*>("qt_msgbox_label");
    const QFontMetrics metrics(label ? label->font() : font());
    // A text of any length: the box lays out what a view shows at most;
    // Ctrl+C copies the whole.
    setText(breakableText(qtShown(text), metrics, narrowestBoxLine(owner)));
    // The style may let the user select the text with the mouse and copy
    // that selection from the label itself.
    if (label)
        keepCopiesWhole(label);
}

void WholeTextBox::keyPressEvent(QKeyEvent* event)
{
    // Ctrl+C copies the message as given, without the places to break that
    // only the label needs (Qt's own box copies only on Windows).
    if (event->matches(QKeySequence::Copy)) {
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setText(text_);
        event->accept();
        return;
    }
    QMessageBox::keyPressEvent(event);
}

bool WholeTextBox::fitsScreen() const
{
    QScreen* shownOn = screen();
    if (!shownOn)
        return true;
    const QRect room = shownOn->availableGeometry();
    // Before the window manager framed the box its frame is not known yet:
    // room is kept for a title bar.
    const int frameHeight = frameGeometry().height() - height();
    const int frameWidth = frameGeometry().width() - width();
    constexpr int kUnknownFrame = 48;
    return height() + (frameHeight > 0 ? frameHeight : kUnknownFrame) <= room.height() &&
           width() + std::max(frameWidth, 0) <= room.width();
}

void WholeTextBox::showEvent(QShowEvent* event)
{
    // The box takes its size here, for the text it has.
    QMessageBox::showEvent(event);
    if (fitsScreen())
        return;
    auto* label = findChild<QLabel*>("qt_msgbox_label");
    const QFontMetrics metrics(label ? label->font() : font());
    const QString whole = qtShown(text_);
    const auto showFirst = [&](qsizetype characters) {
        setText(breakableText(whole.left(characters) + QChar(0x2026), metrics, narrowestBoxLine(parentWidget())));
    };
    // The longest beginning of the text that fits: `fits` does, `over` not.
    qsizetype fits = 0;
    qsizetype over = whole.size();
    while (over - fits > 1) {
        const qsizetype middle = fits + (over - fits) / 2;
        showFirst(middle);
        (fitsScreen() ? fits : over) = middle;
    }
    showFirst(fits);
    // Smaller now: placed anew over its owner, on the screen.
    adjustPosition(parentWidget());
}
