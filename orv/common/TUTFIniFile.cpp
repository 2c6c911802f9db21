#include "TUTFIniFile.h"

#include "AtomicFile.h"
#include "LCError.h"
#include "SystemErrorText.h"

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
    return ini_.readString(section, key, def);
}

std::vector<std::string> TUTFIniFile::ReadSection(const std::string& section) const
{
    return ini_.readSection(section);
}
