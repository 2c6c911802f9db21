/*
 * Counts UTF-8 code points and reports how many fit in a width when each takes characterWidth_
 * pixels.
 */
#include "model/LNFixedWidthMeasurer.h"

#include <algorithm>

namespace {

int codePoints(const std::string& text)
{
    int n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

} // namespace

LNFixedWidthMeasurer::LNFixedWidthMeasurer(int characterWidth) : characterWidth_(std::max(1, characterWidth)) {}

int LNFixedWidthMeasurer::fittingCharacters(const std::string& text, int maxWidth) const
{
    if (maxWidth <= 0)
        return 0;
    return std::min(codePoints(text), maxWidth / characterWidth_);
}
