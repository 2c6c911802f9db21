#include "monitoring/LEFileCRC.h"

#include "common/LCError.h"
#include "common/LCUtils.h"
#include "monitoring/LECrc32.h"
#include "model/LNMonitor.h"

#include <cctype>
#include <cstdio>

LEFileCRC::~LEFileCRC() = default;

std::uint32_t LEFileCRC::parse_hex(const std::string& text)
{
    std::uint32_t value = 0;
    for (char c : text) {
        const int u = std::toupper(static_cast<unsigned char>(c));
        int digit;
        if (u >= '0' && u <= '9')
            digit = u - '0';
        else if (u >= 'A' && u <= 'F')
            digit = u - 'A' + 10;
        else
            return 0;
        value = (value << 4) + static_cast<std::uint32_t>(digit);
    }
    return value;
}

std::uint32_t LEFileCRC::checksum(const std::string& path)
{
    std::uint32_t table[256];
    crc32_build_table(table);
    std::uint32_t crc = 0;
    int readError = 0;
    if (!crc32_of_file(table, files(), device_path(path), crc, kBlock, readError))
        throw LCError("Can not calculate CRC32 of file.");
    // The checksum of part of a file would pass for a change of the file.
    if (readError != 0)
        throw LCError(systemErrorText(readError));
    return crc;
}

int LEFileCRC::check()
{
    // What this check is about, read once: the dialog may change the path
    // (and clear the recording) while the file is read.
    const std::string path = param("name");
    const std::string what = param("what");
    const std::string recorded = param("crc32");
    const std::uint32_t crc = checksum(path);
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", crc);
    set_status_text(std::string("CRC32 of file is ") + hex + ".");

    if (what == "change") {
        if (recorded.empty()) {
            // Recorded only for the path that was read: the old file's
            // checksum under a new path would read "changed" for ever.
            // LNMonitor's lock keeps each read and write apart from the
            // window's use of the parameters. Kept as the check's own
            // value: the project is not changed by it.
            if (param("name") == path && param("what") == what)
                monitor()->keepCheckValue("crc32", hex);
            return ColorRed;
        }
        return crc != parse_hex(recorded) ? ColorGreen : ColorRed;
    }
    const bool equal = crc == parse_hex(param("value"));
    if (what == "equal")
        return equal ? ColorGreen : ColorRed;
    return equal ? ColorRed : ColorGreen;
}
