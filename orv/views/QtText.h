// The one conversion of the program's UTF-8 texts to Qt's strings, for the
// windows and the views. No state; any thread.
#pragma once

#include "common/LCUtils.h"

#include <QByteArray>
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
// kShownCharacters characters and "…".
inline std::string shownText(const std::string& text)
{
    const std::size_t end = shownEnd(text);
    return end >= text.size() ? text : text.substr(0, end) + "\xE2\x80\xA6";
}

// The same as a QString, whatever the text's length.
inline QString qtShown(const std::string& text)
{
    const std::size_t end = shownEnd(text);
    if (end >= text.size())
        return qt(text);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(end)) + QChar(0x2026);
}

// The same for a text that is already a QString: its first `most` code
// points and "…".
inline QString qtShown(const QString& text, int most = kShownCharacters)
{
    if (text.size() <= most)
        return text;
    qsizetype end = 0;
    for (int shown = 0; end < text.size() && shown < most; ++shown)
        end += text.at(end).isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
    return end >= text.size() ? text : text.left(end) + QChar(0x2026);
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

// `text` with each line break of every kind (lineBreakAt) a blank.
inline std::string linesAsBlanks(const std::string& text)
{
    std::string line;
    line.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        if (const std::size_t length = lineBreakAt(text, at)) {
            line += ' ';
            at += length;
        } else {
            line += text[at++];
        }
    }
    return line;
}

// What a one-line cell that shows every line of a text shows: as qtShown,
// its line breaks blanks.
inline QString qtShownOnOneLine(const std::string& text)
{
    const std::size_t end = shownEnd(text);
    const QString shown = qt(linesAsBlanks(end >= text.size() ? text : text.substr(0, end)));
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
