/*
 * Checks IniDocument's parsing, case-free lookup, edits that keep unknown text and line endings,
 * byte-order-mark handling, saving that Python's configparser reads back, and loading a missing
 * file.
 */
#include "platform/IniDocument.h"

#include "RunCommand.h"
#include "TempDir.h"

#include <gtest/gtest.h>

using platform::IniDocument;

TEST(IniDocument, ReadsLikeAnIniReader)
{
    IniDocument ini;
    // "  Width = 800 " is trimmed to key Width and value 800. The later width=900 is ignored, the
    // ';' line is a comment, and [GENERAL] merges into General. top=level comes before any
    // section.
    ini.parse("top=level\r\n"
              "[General]\r\n"
              "  Width = 800 \r\n"
              "; a comment=not a key\r\n"
              "empty=\r\n"
              "eq=a=b\r\n"
              "width=900\r\n"
              "[other]\n"
              "x=1\n"
              "[GENERAL]\r\n"
              "late=yes\r\n");
    struct Case { const char* section; const char* key; const char* want; };
    const Case cases[] = {
        {"general", "width", "800"},   // names without case; the first of two keys counts
        {"GENERAL", "WIDTH", "800"},
        {"general", "empty", ""},
        {"general", "eq", "a=b"},
        {"general", "; a comment", "?"},
        {"general", "late", "yes"},    // a repeated section joins the first
        {"other", "x", "1"},
        {"missing", "x", "?"},
        {"general", "missing", "?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(ini.readString(c.section, c.key, "?"), c.want);
    }
    // Keys are listed in their first spelling and order, the repeated section's key is appended,
    // and the duplicate width appears once.
    EXPECT_EQ(ini.readSection("General"), (std::vector<std::string>{"Width", "empty", "eq", "late"}));
    EXPECT_EQ(ini.sections(), (std::vector<std::string>{"General", "other"}));
}

TEST(IniDocument, WritesKeepWhatItDoesNotKnowAndStayOneLinePerValue)
{
    IniDocument ini;
    ini.parse("; header comment\r\n[a]\r\nk=1\r\n\r\n[b]\r\nz=2\r\n");
    // An existing key is changed in place and keeps the file's spelling "k".
    ini.writeString("A", "K", "10");
    // A new key goes after the section's last key and before its blank line, and CR and LF are
    // dropped so the value stays on one line: "x\r\ny" becomes "xy".
    ini.writeString("a", "new", "x\r\ny");
    // A new section is appended after a blank line, using the CRLF endings the parsed text used.
    ini.writeString("c", "k", "3");
    EXPECT_EQ(ini.text(), "; header comment\r\n[a]\r\nk=10\r\nnew=xy\r\n\r\n[b]\r\nz=2\r\n\r\n[c]\r\nk=3\r\n");

    IniDocument lf;
    lf.writeString("s", "k", "v");
    lf.writeString("t", "k", "v");
    // With nothing parsed, the document writes LF line endings.
    EXPECT_EQ(lf.text(), "[s]\nk=v\n\n[t]\nk=v\n");
}

TEST(IniDocument, PythonReadsWhatWeWrite)
{
    TempDir dir;
    IniDocument ini;
    // With interpolation=None, configparser reads the '%' in this value as plain text.
    ini.parse("[general]\r\nlanguage=english\r\n[mail]\r\nbody=one!@!$two % 100%\r\n");
    ini.writeString("scan", "start_1", "10.0.0.1");
    ASSERT_TRUE(ini.save(dir.file("x.ini"), 0666).ok());
    const CommandResult py = runCommand(
        "/usr/bin/python3 -c 'import configparser,sys; c=configparser.ConfigParser(interpolation=None); "
        "c.read(sys.argv[1]); print(c[\"mail\"][\"body\"], c[\"scan\"][\"start_1\"])' " + shellQuote(dir.file("x.ini")));
    ASSERT_EQ(py.status, 0) << py.output;
    EXPECT_EQ(py.output, "one!@!$two % 100% 10.0.0.1\n");
}

// Editors on other systems save "config.ini" with a UTF-8 byte-order mark:
// it must not become part of the first section's header, and a save keeps it.
TEST(IniDocument, AByteOrderMarkKeepsTheFirstSection)
{
    struct Case { const char* name; const char* text; };
    const Case cases[] = {
        {"LF", "\xEF\xBB\xBF[general]\nwidth=640\n\n[other]\nx=1\n"},
        {"CRLF", "\xEF\xBB\xBF[general]\r\nwidth=640\r\n\r\n[other]\r\nx=1\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IniDocument ini;
        ini.parse(c.text);
        EXPECT_EQ(ini.readString("general", "width", "?"), "640");
        EXPECT_EQ(ini.sections(), (std::vector<std::string>{"general", "other"}));
        // text() gives back the input byte for byte, mark included.
        EXPECT_EQ(ini.text(), c.text);
    }
}

TEST(IniDocument, MissingFileIsAnEmptyDocument)
{
    TempDir dir;
    IniDocument ini;
    ini.parse("[x]\nk=v\n");
    // A failed load returns false and also drops what was parsed before, so reads fall back to the
    // default.
    EXPECT_FALSE(ini.load(dir.file("none.ini")));
    EXPECT_TRUE(ini.sections().empty());
    EXPECT_EQ(ini.readString("x", "k", "d"), "d");
}
