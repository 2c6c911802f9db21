#include "common/LCLanguageFile.h"

#include "common/LCError.h"
#include "support/LanguageFiles.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

TEST(LCLanguageFile, CharsetNamesMatchExactly)
{
    struct Case { const char* name; int code; };
    const Case cases[] = {
        {"ANSI_CHARSET", 0},     {"DEFAULT_CHARSET", 1},     {"RUSSIAN_CHARSET", 204},
        {"EASTEUROPE_CHARSET", 238}, {"CHINESEBIG5_CHARSET", 136}, {"OEM_CHARSET", 255},
        {"russian_charset", 0},  {"RUSSIAN_CHARSET ", 0},    {"", 0},
        {"KOI8_CHARSET", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LCLanguageFile::charsetFromName(c.name), c.code) << '"' << c.name << '"';
}

// A marked file is UTF-8 whatever charset it names: it must not be decoded
// a second time.
TEST(LCLanguageFile, MarkedFileIsNotDecodedAgain)
{
    TempDir dir;
    dir.write("ru.ini", withBom("[Translation]\nLangCharset=RUSSIAN_CHARSET\n[Messages]\nHello=Привет\n"));
    LCLanguageFile file(dir.file("ru.ini"));
    EXPECT_EQ(file.charset(), 204);
    EXPECT_EQ(file.codePage(), "");
    EXPECT_EQ(file.readString("Messages", "Hello"), "Привет");
    EXPECT_EQ(file.readString("messages", "hello"), "Привет");  // INI names ignore letter case
}

TEST(LCLanguageFile, LegacyFileDecodesValuesAndLeavesDefaultsAlone)
{
    TempDir dir;
    // 0x98 has no character in CP1251: it becomes U+FFFD and the rest of the
    // value still comes through.
    dir.write("ru.ini", "[Translation]\r\nLangCharset=RUSSIAN_CHARSET\r\n[Messages]\r\nOdd=\xCF\x98\xD0\r\n");
    LCLanguageFile file(dir.file("ru.ini"));
    EXPECT_EQ(file.codePage(), "CP1251");
    EXPECT_EQ(file.readString("Messages", "Odd"), "П\xEF\xBF\xBDР");
    EXPECT_EQ(file.readString("Messages", "Missing", "default"), "default");
    const std::vector<std::string> keys = {"Odd"};
    EXPECT_EQ(file.readSection("Messages"), keys);
}

TEST(LCLanguageFile, UnreadableFileThrows)
{
    TempDir dir;
    EXPECT_THROW(LCLanguageFile(dir.file("missing.ini")), LCError);
}

} // namespace
