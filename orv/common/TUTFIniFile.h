// A read-only INI file for language files: notices and strips a UTF-8
// byte-order mark. Values are always UTF-8 (a marked file is UTF-8 already,
// and inside the program every text is UTF-8); a legacy file without the
// mark is handed out byte for byte and its caller decodes it.
// Owned and used by one thread within one operation.
#pragma once

#include "platform/IniDocument.h"

#include <string>
#include <vector>

class TUTFIniFile
{
public:
    // Reads the whole file; throws LCError when it cannot be read.
    explicit TUTFIniFile(const std::string& fileName);

    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& def) const;
    std::vector<std::string> ReadSection(const std::string& section) const;
    bool hadByteOrderMark() const { return utf8_; }
    const platform::IniDocument& document() const { return ini_; }

private:
    platform::IniDocument ini_;
    bool utf8_ = false;
};
