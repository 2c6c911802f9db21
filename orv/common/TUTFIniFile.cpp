#include "common/TUTFIniFile.h"

#include "platform/AtomicFile.h"
#include "common/LCError.h"
#include "platform/SystemErrorText.h"

#include <cerrno>

TUTFIniFile::TUTFIniFile(const std::string& fileName)
{
    std::string bytes;
    if (!platform::readWholeFile(fileName, bytes))
        throw LCError("Cannot open file \"" + fileName + "\": " + platform::errnoText(errno));
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        utf8_ = true;
        bytes.erase(0, 3);
    }
    ini_.parse(bytes);
}

std::string TUTFIniFile::ReadString(const std::string& section, const std::string& key,
                                    const std::string& def) const
{
    // A value in double quotes keeps its outer blanks, which a language
    // file needs for words that follow a number ("MainWordDay").
    std::string v = ini_.readString(section, key, def);
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
        return v.substr(1, v.size() - 2);
    return v;
}

std::vector<std::string> TUTFIniFile::ReadSection(const std::string& section) const
{
    return ini_.readSection(section);
}
