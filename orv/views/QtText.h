// The one conversion of the program's UTF-8 texts to Qt's strings, for the
// windows and the views. No state; any thread.
#pragma once

#include <QString>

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
