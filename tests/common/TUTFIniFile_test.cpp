/*
 * Checks that TUTFIniFile notices and strips a leading UTF-8 byte-order mark, reads values from
 * both marked and unmarked files, and throws LCError naming the file when it is missing. Each
 * table case rewrites the same temporary lang.ini and opens a fresh reader on it.
 */
#include "common/TUTFIniFile.h"

#include "common/LCError.h"
#include "TempDir.h"

#include <gtest/gtest.h>

TEST(TUTFIniFile, ByteOrderMarkIsStrippedAndNoticed)
{
    TempDir dir;
    struct Case { const char* name; std::string bytes; bool bom; const char* section; const char* key; std::string want; };
    // An unmarked file's value comes back with its bytes untouched. A file that is empty or holds
    // only the mark yields the default. Surrounding quotes are dropped and the blanks inside them
    // kept, while a single quote is returned as it is.
    const Case cases[] = {
        {"marked file", "\xEF\xBB\xBF[Messages]\r\nHello=Gr\xC3\xBC\xC3\x9F" "e\r\n", true, "Messages", "Hello", "Gr\xC3\xBC\xC3\x9F" "e"},
        {"unmarked file, bytes as they are", "[Messages]\r\nHello=Gr\xFC\xDF" "e\r\n", false, "Messages", "Hello", "Gr\xFC\xDF" "e"},
        {"empty file", "", false, "Messages", "Hello", "dflt"},
        {"mark alone", "\xEF\xBB\xBF", true, "Messages", "Hello", "dflt"},
        {"missing key in a marked file", "\xEF\xBB\xBF[Messages]\nA=1\n", true, "Messages", "B", "dflt"},
        {"quoted value keeps its blanks", "[Messages]\nHello=\" day \"\n", false, "Messages", "Hello", " day "},
        {"a lone quote stays", "[Messages]\nHello=\"\n", false, "Messages", "Hello", "\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("lang.ini", c.bytes);
        TUTFIniFile ini(dir.file("lang.ini"));
        EXPECT_EQ(ini.hadByteOrderMark(), c.bom);
        EXPECT_EQ(ini.ReadString(c.section, c.key, "dflt"), c.want);
    }
}

TEST(TUTFIniFile, MissingFileThrowsWithItsName)
{
    TempDir dir;
    try {
        TUTFIniFile ini(dir.file("nope.ini"));
        FAIL() << "no error";
    } catch (const LCError& e) {
        EXPECT_NE(e.message().find("nope.ini"), std::string::npos);
        EXPECT_EQ(e.flag(), 1);
    }
}
