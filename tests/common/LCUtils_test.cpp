#include "common/LCUtils.h"

#include "common/LCLanguage.h"
#include "common/LCOptions.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

namespace {

TEST(LCUtils, PortFromAddress)
{
    struct Case { const char* text; int port; };
    const Case cases[] = {
        {"http://www.example.com:8080/index.html", 8080},
        {"host:8080", 8080},
        {"http://www.example.com/index.html", 0},
        {"host:", 0},
        {"a::7", 7},
        {"a:x:25b", 25},
        {"", 0},
        {"host:2147483647", INT_MAX},
        {"host:2147483648", 0},                  // beyond 32 bits: no port, not a wrapped one
        {"host:99999999999999999999999", 0},
        {"host:4294967376", 0},                  // would wrap to 80 in 32 bits
    };
    for (const Case& c : cases)
        EXPECT_EQ(portFromAddress(c.text), c.port) << c.text;
}

TEST(LCUtils, UrlPortIsTheHostPartsOnly)
{
    struct Case { const char* url; int port; const char* withoutPort; };
    const Case cases[] = {
        {"http://srv:8080/status/page.html", 8080, "http://srv/status/page.html"},
        {"srv:8080", 8080, "srv"},
        {"HTTP://srv:81", 81, "HTTP://srv"},
        {"http://srv/report?at=10:30", 0, "http://srv/report?at=10:30"},
        {"srv?at=10:30", 0, "srv?at=10:30"},
        {"srv#t:5", 0, "srv#t:5"},
        {"/page:80x", 0, "/page:80x"},
        {"http://user:1234@srv:8080/a:1", 8080, "http://user:1234@srv/a:1"},
        {"http://[::1]:8080/", 8080, "http://[::1]/"},
        {"http://[::1]/", 0, "http://[::1]/"},
        {"srv/go?to=http://other:9/", 0, "srv/go?to=http://other:9/"},
        {"srv:/x", 0, "srv:/x"},
        {"srv:99999999999/", 0, "srv/"},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const UrlPort p = urlPort(c.url);
        EXPECT_EQ(p.port, c.port);
        std::string rest = c.url;
        if (p.begin != std::string::npos)
            rest.erase(p.begin, p.end - p.begin);
        EXPECT_EQ(rest, c.withoutPort);
    }
}

TEST(LCUtils, ReplaceAll)
{
    std::string text = "a<b>c<<";
    replaceAll(text, '<', "&lt;");
    replaceAll(text, '>', "&gt;");
    EXPECT_EQ(text, "a&lt;b&gt;c&lt;&lt;");
    replaceAll(text, '&', nullptr);
    EXPECT_EQ(text, "a&lt;b&gt;c&lt;&lt;");
    // A replacement that holds the character ends instead of looping.
    std::string looping = "x<y";
    replaceAll(looping, '<', "<<");
    EXPECT_EQ(looping, "x<<y");
    std::string removed = "a-b-c";
    replaceAll(removed, '-', "");
    EXPECT_EQ(removed, "abc");
}

TEST(LCUtils, SystemErrorTextIsOneLineOfTheSystemsText)
{
    EXPECT_EQ(systemErrorText(ENOENT), std::strerror(ENOENT));
    const std::string unknown = systemErrorText(99999);
    EXPECT_FALSE(unknown.empty());
    EXPECT_EQ(unknown.find_first_of("\r\n"), std::string::npos);
}

TEST(LCUtils, DateTimeTextIsFixedAndLocaleFree)
{
    platform::SystemTime t;
    t.year = 2024;
    t.month = 3;
    t.day = 7;
    t.hour = 9;
    t.minute = 5;
    t.second = 1;
    t.milliseconds = 999;
    EXPECT_EQ(dateTimeText(t), "2024-03-07 09:05:01");
}

TEST(LCUtils, LoopbackIsLocalAndADocumentationAddressIsNot)
{
    EXPECT_TRUE(isLocalAddress("127.0.0.1"));
    EXPECT_FALSE(isLocalAddress("192.0.2.1"));
    EXPECT_FALSE(isLocalAddress(""));
    EXPECT_FALSE(isLocalAddress("127.0.0.1 "));
}

TEST(LCUtils, ServicesOfAnotherMachineAreAnEmptyList)
{
    EXPECT_TRUE(serviceItems("192.0.2.1").empty());
    EXPECT_TRUE(serviceItems("fileserver.example").empty());
}

class DurationTextTest : public ::testing::Test
{
protected:
    DurationTextTest() : options(dir.path()), language(options)
    {
        std::filesystem::create_directories(dir.file("languages"));
        dir.write("languages/words.ini",
                  "\xEF\xBB\xBF[Messages]\nMainWordDay=d\nMainWordHour=h\nMainWordMinute=m\nMainWordSecond=s\n");
        language.loadLanguage("words");
    }

    TempDir dir;
    LCOptions options;
    LCLanguage language;
};

TEST_F(DurationTextTest, PartsInTheLanguagesWords)
{
    struct Case { std::uint32_t seconds; bool withSeconds; const char* text; };
    const Case cases[] = {
        {0, true, "0s"},
        {0, false, "< 1m"},
        {59, false, "< 1m"},
        {59, true, "59s"},
        {60, false, "1m "},
        {60, true, "1m "},
        {86400, true, "1d "},
        {3660, true, "1h 1m "},
        {3601, true, "1h 1s"},
        {3601, false, "1h "},
        {90061, false, "1d 1h 1m "},
        {90061, true, "1d 1h 1m 1s"},
        {4294967295u, true, "49710d 6h 28m 15s"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(durationText(c.seconds, c.withSeconds, language), c.text)
            << c.seconds << (c.withSeconds ? " with seconds" : "");
}

// Before any language file is loaded the words are the built-in English
// ones, never missing.
TEST_F(DurationTextTest, WithoutALanguageFileTheEnglishWordsShow)
{
    TempDir other;
    LCOptions otherOptions(other.path());
    LCLanguage none(otherOptions);
    EXPECT_EQ(durationText(3601, true, none), "1h 1s");
    EXPECT_EQ(durationText(30, false, none), "< 1m");
}

} // namespace

// A log line stays one line whatever a name or a peer's text holds: every
// kind of line break the field rules refuse, and any other control
// character, becomes a blank; a long text is cut within its limit.
TEST(LCUtils, ALogLineTextIsOneLineOfBoundedLength)
{
    struct Case { const char* name; std::string text; std::size_t limit; std::string line; };
    const Case cases[] = {
        {"plain", "web page", 100, "web page"},
        {"CR LF and tab", "a\r\nb\tc", 100, "a  b c"},
        {"vertical tab and form feed", "a\vb\fc", 100, "a b c"},
        {"next line, line and paragraph separators", "a\xC2\x85" "b\xE2\x80\xA8" "c\xE2\x80\xA9" "d", 100, "a b c d"},
        {"escape and delete", "a\x1b[2Jb\x7f", 100, "a [2Jb "},
        {"other UTF-8 kept", "caf\xC3\xA9 \xE2\x82\xAC", 100, "caf\xC3\xA9 \xE2\x82\xAC"},
        {"cut at the limit", std::string(50, 'x'), 20, std::string(20, 'x') + "..."},
        {"exactly the limit", std::string(20, 'x'), 20, std::string(20, 'x')},
        {"never inside a character", "ab\xC3\xA9\xC3\xA9", 3, "ab..."},
        {"a separator counts as its blank", std::string(19, 'x') + "\xE2\x80\xA8", 20, std::string(19, 'x') + " "},
        {"right-to-left override named", "abc\xE2\x80\xAE" "fdp.exe", 100, "abc<U+202E>fdp.exe"},
        {"embeddings, marks and isolates named",
         "\xE2\x80\xAA" "a\xE2\x80\xAB" "b\xE2\x80\xAC" "c\xE2\x80\xAD" "d\xE2\x80\x8E" "e\xE2\x80\x8F" "f\xD8\x9C" "g"
         "\xE2\x81\xA6" "h\xE2\x81\xA7" "i\xE2\x81\xA8" "j\xE2\x81\xA9",
         200, "<U+202A>a<U+202B>b<U+202C>c<U+202D>d<U+200E>e<U+200F>f<U+061C>g<U+2066>h<U+2067>i<U+2068>j<U+2069>"},
        {"neighbours of the controls kept", "\xE2\x80\xAF\xE2\x81\xA5\xE2\x80\x8D\xD8\x9B", 100,
         "\xE2\x80\xAF\xE2\x81\xA5\xE2\x80\x8D\xD8\x9B"},
        {"a control cut at the end", "\xE2\x80", 100, "\xE2\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string line = logLineText(c.text, c.limit);
        EXPECT_EQ(line, c.line);
        for (std::size_t at = 0; at < line.size(); ++at) {
            EXPECT_EQ(lineBreakAt(line, at), 0u) << at;
            EXPECT_EQ(bidiControlAt(line, at), 0u) << at;
        }
    }
}

// A refused value as every refusal quotes it: on one line, at most
// kQuotedValueChars characters (not bytes) and then "…".
TEST(LCUtils, AQuotedValueIsOneLineOfBoundedLength)
{
    const std::string ellipsis = "\xE2\x80\xA6";
    const std::string eighty(kQuotedValueChars, 'x');
    std::string umlauts;
    for (std::size_t i = 0; i < kQuotedValueChars + 5; ++i)
        umlauts += "\xC3\xA4";
    struct Case { std::string text; std::string shown; };
    const Case cases[] = {
        {"abc", "abc"},
        {"", ""},
        {eighty, eighty},
        {eighty + "y", eighty + ellipsis},
        {std::string(5000, 'x'), eighty + ellipsis},
        {"a\nb\r\nc\xE2\x80\xA8" "d\te", "a b  c d e"},
        {std::string(100, '\n'), std::string(kQuotedValueChars, ' ') + ellipsis},
        {umlauts, umlauts.substr(0, 2 * kQuotedValueChars) + ellipsis},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        EXPECT_EQ(shownValue(c.text), c.shown);
        EXPECT_EQ(quotedValue(c.text), "\"" + c.shown + "\"");
    }
}
