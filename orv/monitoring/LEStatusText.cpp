#include "monitoring/LEStatusText.h"

#include "common/LCUtils.h"

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// The length of the valid UTF-8 sequence at `at`, 0 when there is none
// (overlong forms, surrogates and code points past U+10FFFF included).
std::size_t sequence(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char c = byte(at);
    std::size_t length;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0)
            low = 0xA0;
        else if (c == 0xED)
            high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0)
            low = 0x90;
        else if (c == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    if (byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
    return length;
}

} // namespace

std::string clean_text(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7F)
                out += kReplacement;
            else
                out += static_cast<char>(c);
            ++at;
            continue;
        }
        const std::size_t n = sequence(text, at);
        if (n == 0) {
            out += kReplacement;
            ++at;
            continue;
        }
        out.append(text.substr(at, n));
        at += n;
    }
    return out;
}

std::string cut_text(std::string text, std::size_t limit)
{
    return cutUtf8(std::move(text), limit);
}

std::string status_text(std::string_view text)
{
    // A text far past the limit is cut first (with room for the bytes that
    // cleaning may add), so a huge peer text costs no huge copy.
    return cut_text(clean_text(text.substr(0, kStatusTextLimit * 4)), kStatusTextLimit);
}

std::string status_token(std::string_view token)
{
    return cut_text(clean_text(token.substr(0, kStatusTokenLimit * 4)), kStatusTokenLimit);
}
