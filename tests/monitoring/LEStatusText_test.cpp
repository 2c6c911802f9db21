// Texts that reach the window and the logs: bounded, valid UTF-8, without
// control bytes, whatever a peer sent.
#include "monitoring/LEStatusText.h"

#include <gtest/gtest.h>

namespace {

const std::string kBad = "\xEF\xBF\xBD";

TEST(LEStatusText, ControlBytesAndInvalidUTF8BecomeReplacementCharacters)
{
    struct Case { const char* name; std::string in; std::string out; };
    const Case cases[] = {
        {"plain", "Error code 301.", "Error code 301."},
        {"valid UTF-8 kept", "Space free \u2014 5 GB \u00e9\U0001F600", "Space free \u2014 5 GB \u00e9\U0001F600"},
        {"NUL and line breaks", std::string("a\0b\r\nc", 6), "a" + kBad + "b" + kBad + kBad + "c"},
        {"DEL and escape", "x\x7F\x1B[31m", "x" + kBad + kBad + "[31m"},
        {"lone bytes", "\xFF\xFE\x80", kBad + kBad + kBad},
        {"overlong slash", "\xC0\xAF", kBad + kBad},
        {"surrogate", "\xED\xA0\x80", kBad + kBad + kBad},
        {"past U+10FFFF", "\xF4\x90\x80\x80", kBad + kBad + kBad + kBad},
        {"sequence cut short at the end", "ok\xE2\x80", "ok" + kBad + kBad},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(clean_text(c.in), c.out);
    }
}

TEST(LEStatusText, TextsAreCutAtACharacterBoundary)
{
    // 1022 ASCII bytes and a three-byte character straddling the limit.
    const std::string text = std::string(1022, 'a') + "\u2014" + "tail";
    const std::string cut = status_text(text);
    EXPECT_EQ(cut, std::string(1022, 'a'));
    EXPECT_EQ(status_text(std::string(5000, 'b')).size(), kStatusTextLimit);

    // A 300 KB token full of NUL and 0xFF: 64 bytes at the most, all valid.
    std::string token(300 * 1024, '\0');
    for (std::size_t i = 0; i < token.size(); i += 2)
        token[i] = '\xFF';
    const std::string t = status_token(token);
    EXPECT_LE(t.size(), kStatusTokenLimit);
    EXPECT_EQ(t.size() % kBad.size(), 0u);
    EXPECT_EQ(clean_text(t), t);
    EXPECT_EQ(status_token("404"), "404");
}

} // namespace
