/*
 * Maps GDI charset names to their codes, and codes to iconv code-page names, through one shared
 * table. It also wraps an INI reader so that values come out in UTF-8. The constructor reads
 * "LangCharset" first. It builds a decoder only when the file had no byte-order mark, and
 * readString runs the raw values through that decoder when there is one.
 */
#include "common/LCLanguageFile.h"

namespace {

struct CharsetRow
{
    const char* name;
    std::uint8_t code;
    const char* codePage;  // what Windows shows that charset's texts in
};

// Both lookups walk this table from the front and take the first match. DEFAULT_CHARSET and
// ANSI_CHARSET differ in code but share CP1252.
const CharsetRow kCharsets[] = {
    {"DEFAULT_CHARSET", 1, "CP1252"},
    {"ANSI_CHARSET", 0, "CP1252"},
    {"RUSSIAN_CHARSET", 204, "CP1251"},
    {"OEM_CHARSET", 255, "CP437"},
    {"EASTEUROPE_CHARSET", 238, "CP1250"},
    {"MAC_CHARSET", 77, "MACINTOSH"},
    {"BALTIC_CHARSET", 186, "CP1257"},
    {"SYMBOL_CHARSET", 2, "CP1252"},
    {"SHIFTJIS_CHARSET", 128, "CP932"},
    {"HANGEUL_CHARSET", 129, "CP949"},
    {"JOHAB_CHARSET", 130, "JOHAB"},
    {"HEBREW_CHARSET", 177, "CP1255"},
    {"ARABIC_CHARSET", 178, "CP1256"},
    {"GREEK_CHARSET", 161, "CP1253"},
    {"TURKISH_CHARSET", 162, "CP1254"},
    {"VIETNAMESE_CHARSET", 163, "CP1258"},
    {"THAI_CHARSET", 222, "CP874"},
    {"GB2312_CHARSET", 134, "CP936"},
    {"CHINESEBIG5_CHARSET", 136, "CP950"},
};

} // namespace

std::uint8_t LCLanguageFile::charsetFromName(const std::string& name)
{
    for (const CharsetRow& row : kCharsets)
        if (name == row.name)
            return row.code;
    // An unknown or misspelt name gives 0, the ANSI code, so such a file decodes as CP1252.
    return 0;
}

std::string LCLanguageFile::codePageOf(std::uint8_t charset)
{
    for (const CharsetRow& row : kCharsets)
        if (charset == row.code)
            return row.codePage;
    // Codes not in the table also land here. For example, 100 matches no row and gives CP1252.
    return "CP1252";
}

LCLanguageFile::LCLanguageFile(const std::string& path)
    : ini_(path)
{
    // The charset name is plain ASCII in every encoding, so it can be read
    // before the decoder exists.
    charset_ = charsetFromName(ini_.ReadString("Translation", "LangCharset", "ANSI_CHARSET"));
    // With a byte-order mark, codePage_ stays empty and decoder_ stays null, so values are
    // returned as stored.
    if (!ini_.hadByteOrderMark()) {
        codePage_ = codePageOf(charset_);
        decoder_ = std::make_unique<platform::CodePageDecoder>(codePage_);
    }
}

LCLanguageFile::~LCLanguageFile() = default;

std::string LCLanguageFile::readString(const std::string& section, const std::string& key,
                                       const std::string& def) const
{
    // Checked first so that an absent key returns def as given, instead of sending it through the
    // code-page decoder.
    if (!ini_.document().hasKey(section, key))
        return def;
    const std::string raw = ini_.ReadString(section, key, def);
    return decoder_ ? decoder_->decode(raw) : raw;
}

std::vector<std::string> LCLanguageFile::readSection(const std::string& section) const
{
    return ini_.ReadSection(section);
}
