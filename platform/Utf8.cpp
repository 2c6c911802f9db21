/*
 * Checks UTF-8 in one pass. A lead byte fixes the sequence length and its payload bits, each
 * continuation byte adds six more bits, and the decoded value is then range-checked.
 */
#include "platform/Utf8.h"

namespace platform {

bool isUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        char32_t point = 0;
        // 0xc0 and 0xc1 are excluded because they could only start overlong two-byte forms. 0xf4
        // is the highest lead byte whose values can stay at or below U+10FFFF.
        if (c >= 0xc2 && c <= 0xdf) {
            length = 2;
            point = c & 0x1f;
        } else if (c >= 0xe0 && c <= 0xef) {
            length = 3;
            point = c & 0x0f;
        } else if (c >= 0xf0 && c <= 0xf4) {
            length = 4;
            point = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is rejected, so a trailing 0xe2 0x82 fails.
        if (text.size() - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80)
                return false;
            point = (point << 6) | (next & 0x3f);
        }
        // Example: 0xe0 0x80 0x80 decodes to 0 in three bytes, below 0x800, so it is rejected as
        // overlong. 0xed 0xa0 0x80 decodes to 0xd800, a surrogate, and is rejected too.
        const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (point < least || (point >= 0xd800 && point <= 0xdfff) || point > 0x10ffff)
            return false;
        i += length;
    }
    return true;
}

} // namespace platform
