#include "views/QtTextMeasurer.h"

#include <QApplication>

#include <vector>

QtTextMeasurer::QtTextMeasurer(const QFont& font) : metrics_(font)
{
}

int QtTextMeasurer::fittingCharacters(const std::string& text, int maxWidth) const
{
    // Counted in code points, as the caption wrapper counts them; measured
    // as whole prefixes, so kerning and ligatures count as the map draws them.
    // A longer prefix is never narrower, so the longest one that fits is
    // found by halving: a project names thousands of elements at open, and
    // shaping every prefix of every name made the open wait on the font.
    const QString all = QString::fromStdString(text);
    std::vector<int> ends;  // the end of each code point, in UTF-16 units
    ends.reserve(static_cast<std::size_t>(all.size()));
    for (int end = 0; end < all.size();) {
        end += all.at(end).isHighSurrogate() && end + 1 < all.size() ? 2 : 1;
        ends.push_back(end);
    }
    const auto fits = [&](std::size_t count) {
        return metrics_.horizontalAdvance(all.left(ends[count - 1])) <= maxWidth;
    };
    std::size_t low = 0;  // this many fit
    std::size_t high = ends.size();
    if (high > 0 && fits(high))
        return static_cast<int>(high);
    while (high - low > 1) {  // `high` characters do not fit
        const std::size_t middle = low + (high - low) / 2;
        if (fits(middle))
            low = middle;
        else
            high = middle;
    }
    return static_cast<int>(low);
}

QFont QtTextMeasurer::mapFont()
{
    QFont font = QApplication::font();
    font.setPointSize(8);
    return font;
}
