// One language file, open for the span of one language load or window
// translation: its values handed out in UTF-8. A file with a byte-order mark
// is UTF-8 already; one without is decoded from the code page of its
// "LangCharset" (RUSSIAN_CHARSET: CP1251, EASTEUROPE_CHARSET: CP1250, ...,
// anything else CP1252). Owned and used by one thread (the GUI thread).
#pragma once

#include "platform/CodePageDecoder.h"
#include "common/TUTFIniFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class LCLanguageFile
{
public:
    // Reads the whole file; throws LCError when it cannot be read.
    explicit LCLanguageFile(const std::string& path);
    ~LCLanguageFile();

    // The value in UTF-8, or `def` when the section or key is absent.
    // Section and key names are compared as stored, without letter case.
    std::string readString(const std::string& section, const std::string& key,
                           const std::string& def = std::string()) const;
    // Key names of a section in file order, as written.
    std::vector<std::string> readSection(const std::string& section) const;

    // GDI charset code named by "LangCharset" (0 when absent or unknown).
    std::uint8_t charset() const { return charset_; }
    // The code page the values are decoded from; empty for a UTF-8 file.
    const std::string& codePage() const { return codePage_; }

    // The GDI charset code of a charset name; exact names only, 0 otherwise.
    static std::uint8_t charsetFromName(const std::string& name);
    // The Windows code page of a GDI charset, as iconv names it.
    static std::string codePageOf(std::uint8_t charset);

private:
    TUTFIniFile ini_;
    std::uint8_t charset_ = 0;
    std::string codePage_;
    std::unique_ptr<platform::CodePageDecoder> decoder_;  // none for UTF-8
};
