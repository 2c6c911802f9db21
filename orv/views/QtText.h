// The one conversion of the program's UTF-8 texts to Qt's strings, for the
// windows and the views. No state; any thread.
#pragma once

#include "common/LCUtils.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <Qt>

#include <cstddef>
#include <string>

inline QString qt(const std::string& text)
{
    return QString::fromStdString(text);
}

// The characters of a name a view shows at most: a row or a caption has no
// room for more, and laying out megabytes of one made every repaint wait.
constexpr int kShownCharacters = 1000;

// The end (a byte) of what a view shows of a text: the whole text, or its
// first kShownCharacters characters (UTF-8). Costs what it shows.
inline std::size_t shownEnd(const std::string& text)
{
    std::size_t end = 0;
    for (int shown = 0; end < text.size(); ++end)
        if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80 && shown++ == kShownCharacters)
            break;
    return end;
}

// What a message or a view shows of a text: the text, or its first
// kShownCharacters characters and "…", isolated (isolatedPart) as a part
// of the sentence the program composes around it.
inline std::string shownText(const std::string& text)
{
    const std::size_t end = shownEnd(text);
    return end >= text.size() ? isolatedPart(text) : isolatedPart(text.substr(0, end)) + "\xE2\x80\xA6";
}

inline QString bidiIsolated(const QString& text);

// The same as a QString, whatever the text's length, isolated as
// bidiIsolated where the program composes it with its own texts.
inline QString qtShown(const std::string& text)
{
    const std::size_t end = shownEnd(text);
    if (end >= text.size())
        return bidiIsolated(qt(text));
    return bidiIsolated(QString::fromUtf8(text.data(), static_cast<qsizetype>(end))) + QChar(0x2026);
}

// Whether `c` breaks a line, of every kind lineBreakAt knows.
inline bool qtBreaksLine(QChar c)
{
    return c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == QChar(0x85) || c == QChar::LineSeparator ||
           c == QChar::ParagraphSeparator;
}

// `line` (no line break in it) with the direction it sets closed at its
// end: a close (PDF, PDI) of nothing the line opened is dropped, and every
// embedding, override or isolate still open at its end is closed there. So
// what follows the line reads as it would without it.
inline QString bidiClosed(const QString& line)
{
    QString closed;
    closed.reserve(line.size() + 2);
    QString open;  // each open control's close, innermost last
    for (const QChar c : line) {
        switch (c.unicode()) {
        case 0x202A: case 0x202B: case 0x202D: case 0x202E:  // LRE, RLE, LRO, RLO
            open += QChar(0x202C);
            break;
        case 0x2066: case 0x2067: case 0x2068:  // LRI, RLI, FSI
            open += QChar(0x2069);
            break;
        case 0x202C:  // PDF: closes the innermost embedding, not past an isolate
            if (open.isEmpty() || open.back() != QChar(0x202C))
                continue;
            open.chop(1);
            break;
        case 0x2069:  // PDI: closes the innermost isolate and what it holds
            if (!open.contains(QChar(0x2069)))
                continue;
            while (open.back() != QChar(0x2069))
                open.chop(1);
            open.chop(1);
            break;
        default:
            break;
        }
        closed += c;
    }
    for (qsizetype at = open.size(); at > 0; --at)
        closed += open.at(at - 1);
    return closed;
}

// Whether `text` holds anything that orders the characters around it: a
// right-to-left letter or number, or a bidirectional control.
inline bool ordersAround(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x0590)
            continue;
        switch (c.direction()) {
        case QChar::DirR: case QChar::DirAL: case QChar::DirAN: case QChar::DirLRE: case QChar::DirLRO:
        case QChar::DirRLE: case QChar::DirRLO: case QChar::DirPDF: case QChar::DirLRI: case QChar::DirRLI:
        case QChar::DirFSI: case QChar::DirPDI:
            return true;
        default:
            break;
        }
    }
    return false;
}

// A text from outside as a part of a line the program composes with texts
// of its own: each of its lines isolated (FSI … PDI) with its direction
// closed within, so the program's words beside it read in their own order
// whatever the text holds. A text with nothing that orders (plain Latin)
// stays as it is.
inline QString bidiIsolated(const QString& text)
{
    if (!ordersAround(text))
        return text;
    QString isolated;
    isolated.reserve(text.size() + 8);
    qsizetype start = 0;
    for (qsizetype at = 0; at <= text.size(); ++at) {
        if (at < text.size() && !qtBreaksLine(text.at(at)))
            continue;
        if (at > start) {
            const QString line = bidiClosed(text.mid(start, at - start));
            isolated += ordersAround(line) ? QChar(0x2068) + line + QChar(0x2069) : line;
        }
        if (at < text.size())
            isolated += text.at(at);
        start = at + 1;
    }
    return isolated;
}

// The first `most` code points of `text` and "…", or the whole text.
inline QString qtCut(const QString& text, int most = kShownCharacters)
{
    if (text.size() <= most)
        return text;
    qsizetype end = 0;
    for (int shown = 0; end < text.size() && shown < most; ++shown)
        end += text.at(end).isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
    return end >= text.size() ? text : text.left(end) + QChar(0x2026);
}

// The same for a text that is already a QString: its first `most` code
// points and "…", isolated as bidiIsolated.
inline QString qtShown(const QString& text, int most = kShownCharacters)
{
    return bidiIsolated(qtCut(text, most));
}

// A text from outside as a part of a text the program composes in UTF-8
// (a path): as qtShown shows it.
inline std::string shownPart(const std::string& text)
{
    return qtShown(text).toStdString();
}

// Where the first line break of every kind (lineBreakAt) begins among the
// bytes a view shows of `text` (shownEnd); npos for none. A break further
// on falls in what is cut anyway, so a long text costs what it shows.
inline std::size_t shownLineEnd(const std::string& text)
{
    const std::size_t end = shownEnd(text);
    for (std::size_t at = 0; at < end; ++at)
        if (lineBreakAt(text, at) != 0)
            return at;
    return std::string::npos;
}

// What a one-line cell shows of a text: the text up to its first line
// break (then "…"), and of that, as qtShown, its first kShownCharacters
// characters; a row stays one line however many lines the text holds.
inline QString qtShownLine(const std::string& text)
{
    const std::size_t lineEnd = shownLineEnd(text);
    if (lineEnd == std::string::npos)
        return qtShown(text);
    QString shown = qtShown(text.substr(0, lineEnd));
    if (!shown.endsWith(QChar(0x2026)))
        shown += QChar(0x2026);
    return shown;
}

// What a one-line cell that shows every line of a text shows: as qtShown,
// its line breaks blanks.
inline QString qtShownOnOneLine(const std::string& text)
{
    const std::size_t end = shownEnd(text);
    const QString shown = bidiIsolated(qt(linesAsBlanks(end >= text.size() ? text : text.substr(0, end))));
    return end >= text.size() ? shown : shown + QChar(0x2026);
}

// The whole of a text a view shows cut, in the role of its row or cell
// (UTF-8 bytes, so a long text costs its own size once); no value when the
// view shows it whole. What the user copies from the view takes it from here.
constexpr int WholeTextRole = Qt::UserRole + 0x5717;

// The bytes of a text a row keeps for a copy at most: a list of a thousand
// rows of results megabytes long held gigabytes. The rest is said as cut
// (the monitor log's file keeps the whole text).
constexpr std::size_t kWholeTextBytes = 64 * 1024;

// What a copy of a text longer than kWholeTextBytes ends with: the count
// of the bytes that were not kept.
inline std::string wholeTextCutNote(std::size_t notKept)
{
    return "\xE2\x80\xA6 [" + std::to_string(notKept) + " more bytes not kept]";
}

// The value of WholeTextRole for `text` that a view shows cut: the text,
// or its first kWholeTextBytes bytes (whole characters) and the cut note.
inline QByteArray wholeKept(const std::string& text)
{
    if (text.size() <= kWholeTextBytes)
        return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    std::size_t end = kWholeTextBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    QByteArray kept(text.data(), static_cast<qsizetype>(end));
    kept += wholeTextCutNote(text.size() - end);
    return kept;
}

// The value of WholeTextRole for `text`: what wholeKept keeps when a view
// shows it cut, nothing otherwise.
inline QByteArray wholeWhenCut(const std::string& text)
{
    return shownEnd(text) >= text.size() ? QByteArray() : wholeKept(text);
}

// The same for a text a one-line cell shows (qtShownLine): its bytes when
// the cell shows it cut at its length or at a line break.
inline QByteArray wholeWhenCutLine(const std::string& text)
{
    if (shownLineEnd(text) == std::string::npos)
        return wholeWhenCut(text);
    return wholeKept(text);
}
