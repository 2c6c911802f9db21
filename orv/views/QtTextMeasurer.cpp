#include "views/QtTextMeasurer.h"

#include <QApplication>

QtTextMeasurer::QtTextMeasurer(const QFont& font) : metrics_(font)
{
}

int QtTextMeasurer::fittingCharacters(const std::string& text, int maxWidth) const
{
    // Counted in code points, as the caption wrapper counts them; measured
    // as whole prefixes, so kerning and ligatures count as the map draws them.
    const QString all = QString::fromStdString(text);
    int count = 0;
    int end = 0;
    while (end < all.size()) {
        int next = end + (all.at(end).isHighSurrogate() && end + 1 < all.size() ? 2 : 1);
        if (metrics_.horizontalAdvance(all.left(next)) > maxWidth)
            break;
        end = next;
        ++count;
    }
    return count;
}

QFont QtTextMeasurer::mapFont()
{
    QFont font = QApplication::font();
    font.setPointSize(8);
    return font;
}
