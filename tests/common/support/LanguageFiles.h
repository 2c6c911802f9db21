// Helpers of the language tests: language files in a temporary program
// folder, in UTF-8 with a byte-order mark or in a legacy code page.
#pragma once

#include "TempDir.h"

#include <string>

// UTF-8 text re-encoded in a code page (through iconv); fails the test when
// a character has no place in it.
std::string encodeIn(const std::string& utf8, const std::string& codePage);

// Writes "<program folder>/languages/<name>.ini" with these exact bytes.
void writeLanguageFile(const TempDir& programFolder, const std::string& name, const std::string& bytes);

inline std::string withBom(const std::string& utf8)
{
    return "\xEF\xBB\xBF" + utf8;
}
